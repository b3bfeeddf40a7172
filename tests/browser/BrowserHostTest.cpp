// The native host in a child process of its own, fed frames as a browser writes them. This test
// is the host's parent, so the host files its state under this program's name.
#include "platform/services/browserstate/BrowserStateStore.h"

#include "support/TestFiles.h"
#include "support/TestProcesses.h"
#include "support/XDesktop.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>

using namespace hourloom;
using hourloom::test::readFile;
using hourloom::test::XDesktop;

namespace {

QByteArray frame(const QByteArray &message, std::optional<std::uint32_t> declaredLength = std::nullopt)
{
    const std::uint32_t length = declaredLength.value_or(static_cast<std::uint32_t>(message.size()));
    return QByteArray(reinterpret_cast<const char *>(&length), sizeof length) + message;
}

// A state report of a focused window showing the URL.
QByteArray stateFrame(const QByteArray &url)
{
    return frame(R"({"type":"state","url":")" + url + R"(","windowFocused":true})");
}

class BrowserHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid());
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        host.setProcessEnvironment(environment);
        host.start(QStringLiteral(BROWSER_HOST), {QStringLiteral("chrome-extension://okihekkoebjlnigcbcnmijblamopopak/")});
        ASSERT_TRUE(host.waitForStarted(5000));
    }

    void TearDown() override { test::stopProcess(host); }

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
    EXPECT_EQ(host.readAllStandardOutput(), frame(R"({"type":"ready"})"));

    ASSERT_TRUE(sendAndAwait(frame(R"({"type":"state","url":"https://example.org/a","windowFocused":true,"incognito":false})"), "https://example.org"));
    const QString path = store.stateFilePath(familyId, host.processId());
    EXPECT_EQ(QFileInfo(path).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser), 0);
    EXPECT_EQ(QFileInfo(store.directory()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther), 0);

    // Two frames in one write; a private tab's URL is dropped by the host even if sent.
    ASSERT_TRUE(sendAndAwait(stateFrame("https://b.example/") + frame(R"({"type":"state","url":"https://secret.example/","windowFocused":true,"incognito":true})"),
                             std::nullopt));
    EXPECT_TRUE(store.current(familyId)->privateTab);
    EXPECT_FALSE(readFile(path).value_or("secret").contains("secret"));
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
    ASSERT_TRUE(sendAndAwait(stateFrame(longURL), "https://www.long.example"));
    const QByteArray written = readFile(store.stateFilePath(familyId, host.processId())).value_or("");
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
        ASSERT_TRUE(sendAndAwait(stateFrame(url), origin)) << url.toStdString();
}

TEST_F(BrowserHost, DropsGarbageAndOversizedMessagesGoesOnAndEndsCleanlyOnATruncatedFrameAndOnTermination)
{
    ASSERT_TRUE(sendAndAwait(stateFrame("https://first.example/"), "https://first.example"));

    const QByteArray oversized(2 * 1024 * 1024, ' ');
    host.write(frame("not json at all") + frame("[1,2,3]") + frame(R"({"type":"other","url":"https://x.example/","windowFocused":true})")
               + frame(R"({"type":"state","url":42,"windowFocused":true})") + frame(R"({"type":"state","url":"https://x.example/"})")
               + frame(oversized) + frame(QByteArray())
               + frame(QByteArray("\xff\xfe{", 3)));
    ASSERT_TRUE(sendAndAwait(stateFrame("https://second.example/"), "https://second.example"));
    EXPECT_EQ(host.state(), QProcess::Running);
    // The complaints were written before the last state; they reach this side of the pipe soon.
    QByteArray complaints;
    XDesktop::spinUntil([&] {
        complaints += host.readAllStandardError();
        return complaints.count('\n') >= 8;
    });
    EXPECT_EQ(complaints.count("dropped a message that is not a state report"), 7) << complaints.toStdString();
    EXPECT_EQ(complaints.count("dropped an oversized message"), 1);

    // It ends cleanly on a truncated frame, and on termination.
    const QString path = store.stateFilePath(familyId, host.processId());
    // A frame that promises more than ever comes.
    host.write(frame(R"({"type":"state","url":"https://cut.example/")", 4000));
    host.closeWriteChannel();
    ASSERT_TRUE(host.waitForFinished(5000));
    EXPECT_EQ(host.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(path));

    // A second host, ended by the browser with SIGTERM.
    SetUp();
    ASSERT_TRUE(sendAndAwait(stateFrame("https://example.org/"), "https://example.org"));
    const QString secondPath = store.stateFilePath(familyId, host.processId());
    ::kill(static_cast<pid_t>(host.processId()), SIGTERM);
    ASSERT_TRUE(host.waitForFinished(5000));
    EXPECT_FALSE(QFileInfo::exists(secondPath));
}
