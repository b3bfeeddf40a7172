// Reading DSNs and the rate limits a Sentry server announces.
#include "platform/services/sentry/SentryDsn.h"
#include "platform/services/sentry/SentryRateLimits.h"

#include "support/FakeClock.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace hourloom;

TEST(SentryDsn, TheEnvelopeEndpointKeepsSchemePortAndPathPrefix)
{
    const auto plain = SentryDsn::parse("https://abc123@o1.ingest.sentry.io/4505");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->envelopeEndpoint.toString(), "https://o1.ingest.sentry.io/api/4505/envelope/");
    EXPECT_EQ(plain->publicKey, "abc123");
    EXPECT_EQ(plain->projectId, "4505");

    // The deprecated secret is ignored; a prefix path stays in front of /api/.
    const auto prefixed = SentryDsn::parse("http://key:secret@127.0.0.1:8787/sentry/7");
    ASSERT_TRUE(prefixed);
    EXPECT_EQ(prefixed->envelopeEndpoint.toString(), "http://127.0.0.1:8787/sentry/api/7/envelope/");
    EXPECT_EQ(prefixed->publicKey, "key");

    for (const char *broken : {"", "not a dsn", "https://o1.ingest.sentry.io/4505", "https://key@o1.ingest.sentry.io/",
                               "https://key@o1.ingest.sentry.io", "ftp://key@host/1"})
        EXPECT_FALSE(SentryDsn::parse(QString::fromLatin1(broken))) << broken;
}

TEST(SentryRateLimits, A429UsesRetryAfterElseAMinuteAndTheHeaderLimitsItsCategoriesForItsSeconds)
{
    test::FakeClock clock(QDateTime(QDate(2015, 10, 21), QTime(7, 28), QTimeZone::utc()).toUTC());
    SentryRateLimits limits;
    const auto errorsLimitedAfter = [&](int seconds) {
        clock.advance(seconds);
        return limits.isLimited("error");
    };
    limits.update({200, {{"Retry-After", "500"}}});
    EXPECT_FALSE(limits.isLimited("error")) << "Retry-After counts only on a 429";
    limits.update({429, {{"Retry-After", "Wed, 21 Oct 2015 07:30:00 GMT"}}});
    EXPECT_TRUE(errorsLimitedAfter(100));
    EXPECT_FALSE(errorsLimitedAfter(20));
    limits.update({429, {{"Retry-After", "5"}}});
    EXPECT_TRUE(errorsLimitedAfter(4));
    EXPECT_FALSE(errorsLimitedAfter(2));
    limits.update({429, {}});
    EXPECT_TRUE(errorsLimitedAfter(59));
    EXPECT_FALSE(errorsLimitedAfter(2));

    limits.update({200, {{"X-Sentry-Rate-Limits", "120:transaction;session:organization, 30:error:project"}}});
    EXPECT_TRUE(limits.isLimited("error"));
    EXPECT_TRUE(limits.isLimited("transaction"));
    EXPECT_FALSE(limits.isLimited("attachment"));
    EXPECT_FALSE(errorsLimitedAfter(31));
    EXPECT_TRUE(limits.isLimited("transaction"));

    // No categories: everything. A later, shorter limit does not lift it early.
    limits.update({429, {{"x-sentry-rate-limits", "100::organization"}}});
    limits.update({429, {{"X-Sentry-Rate-Limits", "10::organization"}}});
    EXPECT_TRUE(errorsLimitedAfter(99));
    EXPECT_FALSE(errorsLimitedAfter(2));
}
