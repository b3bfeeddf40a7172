// The native host in a child process of its own, fed frames as a browser writes them. This test
// is the host's parent, so the host files its state under this program's name.
#include "platform/services/browserstate/BrowserStateStore.h"

#include "support/AnotherUser.h"
#include "support/XDesktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>

using namespace hourloom;
using hourloom::test::AnotherUser;
using hourloom::test::XDesktop;

namespace {

QByteArray frame(const QByteArray &message, std::optional<std::uint32_t> declaredLength = std::nullopt)
{
    const std::uint32_t length = declaredLength.value_or(static_cast<std::uint32_t>(message.size()));
    return QByteArray(reinterpret_cast<const char *>(&length), sizeof length) + message;
}

class BrowserHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid());
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        start(environment);
    }

    void start(const QProcessEnvironment &environment)
    {
        host.setProcessEnvironment(environment);
        host.start(QStringLiteral(BROWSER_HOST), {QStringLiteral("chrome-extension://okihekkoebjlnigcbcnmijblamopopak/")});
        ASSERT_TRUE(host.waitForStarted(5000));
    }

    void TearDown() override
    {
        if (host.state() != QProcess::NotRunning) {
            host.kill();
            host.waitForFinished(5000);
        }
    }

    std::optional<QString> url() const
    {
        const auto state = store.current(familyId);
        return state ? state->url : std::nullopt;
    }

    // Sends the frames and waits until the host's state shows `expected` (a URL, or present
    // without one).
    bool sendAndAwait(const QByteArray &frames, const std::optional<QString> &expected)
    {
        host.write(frames);
        return XDesktop::spinUntil([&] { return store.current(familyId).has_value() && url() == expected; });
    }

    QTemporaryDir runtime;
    BrowserStateStore store{runtime.path() + "/hourloom/browser"};
    QString familyId = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QProcess host;
};

} // namespace

TEST_F(BrowserHost, KeepsTheLatestReportPrivatelyAndSaysItIsReady)
{
    ASSERT_TRUE(XDesktop::spinUntil([&] { return host.bytesAvailable() >= 4; }));
    const QByteArray ready = host.readAllStandardOutput();
    EXPECT_EQ(ready, frame(R"({"type":"ready"})"));

    ASSERT_TRUE(sendAndAwait(frame(R"({"type":"state","url":"https://example.org/a","windowFocused":true,"incognito":false})"),
                             "https://example.org"));
    const QString path = store.stateFilePath(familyId, host.processId());
    EXPECT_EQ(QFileInfo(path).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser), 0);
    EXPECT_EQ(QFileInfo(store.directory()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther), 0);

    // Two frames in one write; a private tab's URL is dropped by the host even if sent.
    ASSERT_TRUE(sendAndAwait(frame(R"({"type":"state","url":"https://b.example/","windowFocused":true})")
                                 + frame(R"({"type":"state","url":"https://secret.example/","windowFocused":true,"incognito":true})"),
                             std::nullopt));
    EXPECT_TRUE(store.current(familyId)->privateTab);
    QFile stateFile(path);
    ASSERT_TRUE(stateFile.open(QIODevice::ReadOnly));
    EXPECT_FALSE(stateFile.readAll().contains("secret"));
    host.write(frame(R"({"type":"state","url":null,"windowFocused":false})"));
    ASSERT_TRUE(XDesktop::spinUntil([&] { return !store.current(familyId)->privateTab; }));
    EXPECT_EQ(url(), std::nullopt);

    // The browser closing the port: the host goes, and its state with it.
    host.closeWriteChannel();
    ASSERT_TRUE(host.waitForFinished(5000));
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(BrowserHost, KeepsOnlySchemeAndHostOfAnyURLHoweverLong)
{
    const QByteArray longURL = "https://www.long.example:8443/search?q=" + QByteArray(512 * 1024, 'a') + "&token=s3cret#frag";
    ASSERT_TRUE(sendAndAwait(frame(R"({"type":"state","url":")" + longURL + R"(","windowFocused":true})"), "https://www.long.example"));
    QFile stateFile(store.stateFilePath(familyId, host.processId()));
    ASSERT_TRUE(stateFile.open(QIODevice::ReadOnly));
    const QByteArray written = stateFile.readAll();
    EXPECT_LT(written.size(), 256);
    EXPECT_FALSE(written.contains("s3cret"));
    EXPECT_FALSE(written.contains("search"));

    const std::vector<std::pair<QByteArray, QString>> examples{
        {"https://user:password@example.org/a?b#c", "https://example.org"},
        {"file:///home/user/notes.html", "file:"},
        {"about:blank", "about:"},
        {"http://[::1]:8080/x", "http://[::1]"},
        {"https://xn--bcher-kva.example/x", "https://xn--bcher-kva.example"},
        {"https://B\u00fccher.example/x", "https://xn--bcher-kva.example"},
        {"not a url", ""},
    };
    for (const auto &[url, origin] : examples)
        ASSERT_TRUE(sendAndAwait(frame(R"({"type":"state","url":")" + url + R"(","windowFocused":true})"), origin)) << url.toStdString();
}

TEST_F(BrowserHost, DropsGarbageAndOversizedMessagesAndGoesOn)
{
    ASSERT_TRUE(sendAndAwait(frame(R"({"type":"state","url":"https://first.example/","windowFocused":true})"), "https://first.example"));

    const QByteArray oversized(2 * 1024 * 1024, ' ');
    host.write(frame("not json at all") + frame("[1,2,3]") + frame(R"({"type":"other","url":"https://x.example/","windowFocused":true})")
               + frame(R"({"type":"state","url":42,"windowFocused":true})") + frame(R"({"type":"state","url":"https://x.example/"})")
               + frame(oversized) + frame(QByteArray())
               + frame(QByteArray("\xff\xfe{", 3)));
    ASSERT_TRUE(sendAndAwait(frame(R"({"type":"state","url":"https://second.example/","windowFocused":true})"), "https://second.example"));
    EXPECT_EQ(host.state(), QProcess::Running);
    // The complaints were written before the last state; they reach this side of the pipe soon.
    QByteArray complaints;
    XDesktop::spinUntil([&] {
        complaints += host.readAllStandardError();
        return complaints.count('\n') >= 8;
    });
    EXPECT_EQ(complaints.count("dropped a message that is not a state report"), 7) << complaints.toStdString();
    EXPECT_EQ(complaints.count("dropped an oversized message"), 1);
}

TEST_F(BrowserHost, EndsCleanlyOnATruncatedFrameAndOnTermination)
{
    ASSERT_TRUE(sendAndAwait(frame(R"({"type":"state","url":"https://example.org/","windowFocused":true})"), "https://example.org"));
    const QString path = store.stateFilePath(familyId, host.processId());
    // A frame that promises more than ever comes.
    host.write(frame(R"({"type":"state","url":"https://cut.example/")", 4000));
    host.closeWriteChannel();
    ASSERT_TRUE(host.waitForFinished(5000));
    EXPECT_EQ(host.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(path));

    // A second host, ended by the browser with SIGTERM.
    SetUp();
    ASSERT_TRUE(sendAndAwait(frame(R"({"type":"state","url":"https://example.org/","windowFocused":true})"), "https://example.org"));
    const QString secondPath = store.stateFilePath(familyId, host.processId());
    ::kill(static_cast<pid_t>(host.processId()), SIGTERM);
    ASSERT_TRUE(host.waitForFinished(5000));
    EXPECT_FALSE(QFileInfo::exists(secondPath));
}

TEST_F(BrowserHost, WithoutARuntimeFolderAFolderAnotherUserMadeFirstIsPassedOver)
{
    if (!AnotherUser::canAct())
        GTEST_SKIP() << "acting as another user needs root";
    TearDown();
    const QString temporary = runtime.filePath("tmp");
    ASSERT_TRUE(AnotherUser::makeShared(temporary));
    ASSERT_TRUE(AnotherUser::run(QStringLiteral("mkdir -m 0777 %1/hourloom-%2").arg(temporary).arg(::getuid())));
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.remove("XDG_RUNTIME_DIR");
    environment.insert("TMPDIR", temporary);
    environment.insert("XDG_STATE_HOME", runtime.filePath("state"));
    store = BrowserStateStore(runtime.filePath("state/hourloom/run/browser"));
    start(environment);
    EXPECT_TRUE(sendAndAwait(frame(R"({"type":"state","url":"https://example.org/","windowFocused":true})"), "https://example.org"))
        << host.readAllStandardError().toStdString();
}
