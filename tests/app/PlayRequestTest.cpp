/*
 * Tests the parsing of play requests. PlayRequest::fromFields turns a map of named text or numeric
 * values into a request, or else sets an error text. playFieldsFromArguments turns command-line
 * options into that same map and reports the mute flag separately.
 */
#include "app/PlayRequest.h"

#include <gtest/gtest.h>

using namespace jubrix;

namespace {

// Checks fromFields' contract on every call: a request comes back exactly when the error text
// stays empty. The caller may ask for the error text.
std::optional<PlayRequest> request(const QVariantMap& fields, QString* error = nullptr) {
    QString e;
    auto r = PlayRequest::fromFields(fields, e);
    if (error)
        *error = e;
    EXPECT_EQ(r.has_value(), e.isEmpty()) << e.toStdString();
    return r;
}

} // namespace

TEST(PlayRequest, ReadsEveryField) {
    const auto r = request({{"scene", "Revenue milestone"},
                            {"duration", "4.5"},
                            {"amount", "2.5 Lakh"},
                            {"currency", "INR"},
                            {"format", "indian"},
                            {"first", "Well done"},
                            {"second", "team"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->scene, SceneID::revenue);
    EXPECT_EQ(r->duration, 4.5);
    EXPECT_EQ(r->revenue.currency, RevenueCurrency::inr);
    EXPECT_EQ(r->revenue.displayText(), QStringLiteral("₹2.5 Lakh"));
    EXPECT_EQ(r->caption.first, QStringLiteral("Well done"));
    EXPECT_EQ(r->caption.second, QStringLiteral("team"));

    // Numbers typed by scripts as numbers, and the shell-friendly apostrophe.
    const auto typed = request({{"scene", "Cupid's arrow"}, {"duration", 3}, {"number", 7}});
    ASSERT_TRUE(typed);
    EXPECT_EQ(rawValue(typed->scene), QStringLiteral("Cupid’s arrow"));
    EXPECT_EQ(typed->duration, 3.0);
    EXPECT_EQ(typed->number, 7);

    // Nothing given: the sample amount, no number, no duration.
    const auto plain = request({{"scene", "Holi"}});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->revenue, RevenueAmount::sample());
    EXPECT_EQ(plain->number, std::nullopt);
    EXPECT_EQ(plain->duration, std::nullopt);
}

TEST(PlayRequest, RefusesBadFieldsWithAReason) {
    struct Case {
        QVariantMap fields;
        const char* mentions;
    };
    // Each case must be refused, with an error that contains the listed phrase. These cover range
    // limits on duration and number, non-text values, unknown names, and a currency given without
    // an amount.
    const Case cases[] = {
        {{}, "scene is required"},
        {{{"scene", "Fireworks galore"}}, "unknown scene"},
        {{{"scene", "Holi"}, {"colour", "red"}}, "unknown field"},
        {{{"scene", QStringList{"Holi"}}}, "invalid value for scene"},
        {{{"scene", "Holi"}, {"duration", "0"}}, "invalid duration"},
        {{{"scene", "Holi"}, {"duration", "-3"}}, "invalid duration"},
        {{{"scene", "Holi"}, {"duration", "nan"}}, "invalid duration"},
        {{{"scene", "Holi"}, {"duration", "1e9"}}, "invalid duration"},
        {{{"scene", "Birthday Blast"}, {"number", "0"}}, "invalid number"},
        {{{"scene", "Birthday Blast"}, {"number", "10000"}}, "invalid number"},
        {{{"scene", "Birthday Blast"}, {"number", "7.5"}}, "invalid number"},
        {{{"scene", "Revenue milestone"}, {"amount", "lots"}}, "invalid amount"},
        {{{"scene", "Revenue milestone"}, {"amount", "5"}, {"currency", "usd"}},
         "invalid currency"},
        {{{"scene", "Revenue milestone"}, {"amount", "5"}, {"format", "roman"}}, "invalid format"},
        {{{"scene", "Revenue milestone"}, {"currency", "EUR"}}, "need an amount"},
        {{{"scene", "Holi"}, {"first", QString(5000, u'x')}}, "invalid value for first"},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(request(c.fields, &error));
        EXPECT_TRUE(error.contains(QLatin1String(c.mentions)))
            << error.toStdString() << " should mention " << c.mentions;
    }
}

TEST(PlayRequest, ArgumentsBecomeTheSameFields) {
    QString error;
    bool mute = false;
    // --mute is a flag, so it never enters the map, and giving it twice is accepted. Every other
    // option takes the next argument as its value.
    const auto fields = playFieldsFromArguments(
        {"--scene", "Holi", "--mute", "--duration", "5", "--name", "--mute"}, error, &mute);
    ASSERT_TRUE(fields) << error.toStdString();
    EXPECT_TRUE(mute);
    // A value that looks like an option is still the value.
    EXPECT_EQ(*fields, (QVariantMap{{"scene", "Holi"}, {"duration", "5"}, {"name", "--mute"}}));

    // The three failures are an option with no value, a bare word, and an option name that is not
    // recognised.
    EXPECT_FALSE(playFieldsFromArguments({"--scene"}, error));
    EXPECT_TRUE(error.contains(QLatin1String("needs a value")));
    EXPECT_FALSE(playFieldsFromArguments({"Holi"}, error));
    EXPECT_TRUE(error.contains(QLatin1String("unknown argument")));
    EXPECT_FALSE(playFieldsFromArguments({"--volume", "3"}, error));
}
