// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <limits>

#include "base/clock.h"
#include "publish/homeassistant.h"
#include "publish/mqttsettings.h"
#include "publish/payloads.h"
#include "publish/publishpositions.h"

using namespace kelvor;

namespace {

struct UrlCase {
    const char* url;
    const char* host;  // nullptr: refused
    int port;
    bool tls;
    const char* user;
    const char* password;
    const char* prefix;
    const char* problem;  // part of the refusal
};

TEST(MqttUrl, AddressesTakenAndRefused)
{
    const UrlCase cases[] = {
        {"mqtt://broker.lab", "broker.lab", 1883, false, "", "", "", nullptr},
        {"mqtts://broker.lab", "broker.lab", 8883, true, "", "", "", nullptr},
        {"MQTT://Broker.Lab:1884/", "broker.lab", 1884, false, "", "", "", nullptr},
        {"mqtt://ann:s%40cret@10.0.0.5:1/lab/oven/", "10.0.0.5", 1, false, "ann", "s@cret", "lab/oven", nullptr},
        {"mqtt://[::1]:2000/a%2Fb", "::1", 2000, false, "", "", "a/b", nullptr},
        {"  mqtt://h  ", "h", 1883, false, "", "", "", nullptr},
        {"http://h", nullptr, 0, false, "", "", "", "mqtt:// or mqtts://"},
        {"h:1883", nullptr, 0, false, "", "", "", "mqtt:// or mqtts://"},
        {"mqtt://", nullptr, 0, false, "", "", "", "no broker host"},
        {"mqtt://h:0", nullptr, 0, false, "", "", "", "port"},
        {"mqtt://h:70000", nullptr, 0, false, "", "", "", ""},
        {"mqtt://h/a/+/b", nullptr, 0, false, "", "", "", "wildcard"},
        {"mqtt://h/a/%23", nullptr, 0, false, "", "", "", "wildcard"},
        {"mqtt://h/a//b", nullptr, 0, false, "", "", "", "empty level"},
        {"mqtt://h?x=1", nullptr, 0, false, "", "", "", "'?' or '#'"},
        {"mqtt://h/%00", nullptr, 0, false, "", "", "", "NUL"},
    };
    for (const UrlCase& c : cases) {
        SCOPED_TRACE(c.url);
        const Result<MqttSettings> r = ParseMqttUrl(QString::fromUtf8(c.url));
        if (!c.host) {
            ASSERT_FALSE(r.ok());
            EXPECT_TRUE(r.error().contains(QString::fromUtf8(c.problem))) << r.error().toStdString();
            continue;
        }
        ASSERT_TRUE(r.ok()) << r.error().toStdString();
        EXPECT_EQ(r->host, QString::fromUtf8(c.host));
        EXPECT_EQ(r->port, c.port);
        EXPECT_EQ(r->tls, c.tls);
        EXPECT_EQ(r->username, QString::fromUtf8(c.user));
        EXPECT_EQ(r->password, QString::fromUtf8(c.password));
        EXPECT_EQ(r->prefix, QString::fromUtf8(c.prefix));
    }
}

TEST(MqttUrl, DefaultTopicsAndIdsFromTheSerial)
{
    MqttSettings s;
    s.host = QStringLiteral("Broker");
    EXPECT_EQ(s.topicPrefix(QStringLiteral("KV4-00017")), QStringLiteral("kelvor/KV4-00017"));
    // A serial is one level: what would split it or match as a wildcard is replaced.
    EXPECT_EQ(s.topicPrefix(QStringLiteral(" a/b+c#\x01 ")), QStringLiteral("kelvor/a_b_c__"));
    EXPECT_EQ(s.topicPrefix(QString()), QStringLiteral("kelvor/unknown"));
    EXPECT_EQ(s.clientIdFor(QStringLiteral("KV4-00017")), QStringLiteral("kelvor-KV4-00017"));
    EXPECT_TRUE(TopicPrefixProblem(s.topicPrefix(QString(500, QLatin1Char('x')))).isEmpty());
    // The prefix is part of where a broker's positions are kept; the host's case is not.
    MqttSettings other = s;
    other.host = QStringLiteral("broker");
    EXPECT_EQ(s.brokerKey(QStringLiteral("A")), other.brokerKey(QStringLiteral("A")));
    other.prefix = QStringLiteral("lab/a");
    EXPECT_NE(s.brokerKey(QStringLiteral("A")), other.brokerKey(QStringLiteral("A")));
}

// The payload after its time: the keys in their documented order, "OL" before "----"
// where a channel has both bits, numbers as the shortest text of their float.
TEST(MqttPayload, SampleBytes)
{
    struct Case {
        std::uint8_t flags;
        std::array<float, 4> t;
        const char* rest;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {0x00,
         {23.4f, -5.0f, 1234.5f, 0.1f},
         R"(,"seq":7,"run":3,"T1":23.4,"T2":-5,"T3":1234.5,"T4":0.1,"flags":{"OL":[],"----":[]}})"},
        {0x21,
         {9999.f, 0.f, 20.f, 21.f},
         R"(,"seq":7,"run":3,"T1":"OL","T2":"----","T3":20,"T4":21,"flags":{"OL":[1],"----":[2]}})"},
        {0x99,
         {1.f, 2.f, 3.f, 4.f},
         R"(,"seq":7,"run":3,"T1":"OL","T2":2,"T3":3,"T4":"OL","flags":{"OL":[1,4],"----":[1,4]}})"},
        {0x00,
         {nan, 1e30f, -0.0f, 100.f},
         R"(,"seq":7,"run":3,"T1":null,"T2":1e+30,"T3":-0,"T4":100,"flags":{"OL":[],"----":[]}})"},
    };
    PayloadWriter w;
    const double t = toDays(QDateTime(QDate(2026, 1, 5), QTime(10, 0, 0, 250)));
    for (const Case& c : cases) {
        const QByteArray p = w.sample({t, c.flags, c.t}, 7, 3);
        ASSERT_TRUE(p.startsWith("{\"time\":\"2026-01-05T10:00:00.250")) << p.constData();
        const qsizetype end = p.indexOf("\",");
        ASSERT_GT(end, 0);
        EXPECT_EQ(p.mid(end + 1), QByteArray(c.rest));
    }
    // Without milliseconds the time is to the second.
    EXPECT_TRUE(w.sample({toDays(QDateTime(QDate(2026, 1, 5), QTime(10, 0, 2))), 0, {}}, 8, 3)
                    .startsWith("{\"time\":\"2026-01-05T10:00:02+"));
}

TEST(MqttPayload, RunAndTextEscapes)
{
    RunAnnouncement r;
    r.run = 12;
    r.started = toDays(QDateTime(QDate(2026, 1, 5), QTime(10, 0, 0)));
    r.rateSeconds = 2;
    r.name = QStringLiteral("oven \"A\"\\\n\u00e9");
    r.model = QStringLiteral("QZX");
    r.serial = QStringLiteral("KV4-1");
    const QByteArray started = RunStartedPayload(r);
    EXPECT_TRUE(started.startsWith("{\"state\":\"started\",\"run\":12,\"started\":\"2026-01-05T10:00:00"));
    EXPECT_TRUE(started.contains(R"("name":"oven \"A\"\\\u000aé")")) << started.constData();
    const QByteArray stopped = RunStoppedPayload(r, r.started + 10 * kDaysPerSecond, 5);
    EXPECT_TRUE(stopped.contains(R"("ended":"2026-01-05T10:00:10)")) << stopped.constData();
    EXPECT_TRUE(stopped.endsWith(R"(,"samples":5})")) << stopped.constData();
}

TEST(MqttPayload, HomeAssistantConfigPerChannel)
{
    const auto configs = HomeAssistantConfigs(QStringLiteral("lab/oven"), QStringLiteral("QZX"),
                                              QStringLiteral("KV4 1/2"), "lab/oven/live");
    ASSERT_EQ(configs.size(), 4u);
    EXPECT_EQ(configs[0].first, QByteArray("homeassistant/sensor/kelvor_KV4_1_2/t1/config"));
    EXPECT_EQ(configs[3].first, QByteArray("homeassistant/sensor/kelvor_KV4_1_2/t4/config"));
    EXPECT_TRUE(
        configs[2].second.contains(R"("value_template":"{{ value_json.T3 if value_json.T3 is number else None }}")"));
    EXPECT_TRUE(configs[2].second.contains(R"("availability_topic":"lab/oven/status")"));
}

TEST(MqttPositions, SavedReadBackAndDamageSetAside)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    PublishPositions p = PublishPositions::load(dir.path());
    EXPECT_TRUE(p.runs(QStringLiteral("b")).empty());
    p.set(QStringLiteral("b"), 3, 120);
    p.set(QStringLiteral("b"), 9, 0);
    p.set(QStringLiteral("c"), 3, 5);
    p.remove(QStringLiteral("c"), 3);
    ASSERT_TRUE(p.save().isEmpty());
    const PublishPositions back = PublishPositions::load(dir.path());
    EXPECT_EQ(back.runs(QStringLiteral("b")), (PublishPositions::Runs{{3, 120}, {9, 0}}));
    EXPECT_TRUE(back.runs(QStringLiteral("c")).empty());

    // Values that are no count are left out; the rest is used.
    const PublishPositions odd =
        PublishPositions::fromJson(R"({"brokers":{"b":{"1":-1,"2":1.5,"x":3,"0":4,"5":"7","6":1e300,"7":42}}})");
    EXPECT_EQ(odd.runs(QStringLiteral("b")), (PublishPositions::Runs{{7, 42}}));

    // A damaged file is set aside, never read as positions nor overwritten blindly.
    const QString path = QDir(dir.path()).filePath(QLatin1String(PublishPositions::kFileName));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("{\"brokers\": {\"b\": {\"3\": 12");
    f.close();
    const PublishPositions damaged = PublishPositions::load(dir.path());
    EXPECT_TRUE(damaged.runs(QStringLiteral("b")).empty());
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".damaged")));
    EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
