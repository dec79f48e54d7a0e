// SPDX-License-Identifier: MIT
// The policy records: the core's status with its strict number rules,
// category precedence, and the two JSON forms of the personal rules.
#include "services/account/ResponseFormatException.h"
#include "services/account/ResponseTypeException.h"
#include "services/policy/LiteralJson.h"
#include "services/policy/PersonalRule.h"
#include "services/policy/PolicyCategoryModel.h"
#include "services/policy/PolicyStatus.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

QJsonArray array(const char *json)
{
    return QJsonDocument::fromJson(json).array();
}

} // namespace

class TestPolicyRecords : public QObject {
    Q_OBJECT

private slots:
    void statusReadsEveryField()
    {
        const PolicyStatus status = PolicyStatus::fromJsonText(
            R"({"active": true, "reason": "", "bundle_rev": 12, "active_rule_count": 120,
                "categories": [{"code": "streaming", "name": "Streaming", "description": "Video",
                                "default_action": "bypass", "server_enabled": true, "user_override": false,
                                "action_override": "block", "rule_count": 40}]})");
        QVERIFY(status.active);
        QCOMPARE(status.bundleRev, qint64(12));
        QCOMPARE(status.activeRuleCount, qint64(120));
        QCOMPARE(status.categories.size(), 1);
        const PolicyCategory &category = status.categories.first();
        QCOMPARE(category.code, QStringLiteral("streaming"));
        QCOMPARE(category.name, QStringLiteral("Streaming"));
        QCOMPARE(category.description, QStringLiteral("Video"));
        QCOMPARE(category.defaultAction, QStringLiteral("bypass"));
        QVERIFY(category.serverEnabled);
        QCOMPARE(category.userOverride, std::optional<bool>(false));
        QCOMPARE(category.actionOverride, QStringLiteral("block"));
        QCOMPARE(category.ruleCount, qint64(40));
    }

    void statusDefaults()
    {
        const PolicyStatus status = PolicyStatus::fromJsonText(R"({"reason": "not_started"})");
        QVERIFY(!status.active);
        QCOMPARE(status.reason, QStringLiteral("not_started"));
        QCOMPARE(status.bundleRev, qint64(0));
        QCOMPARE(status.activeRuleCount, qint64(0));
        QVERIFY(status.categories.isEmpty());

        const PolicyCategory category =
            PolicyStatus::fromJsonText(R"({"categories": [{"code": null}]})").categories.first();
        QCOMPARE(category.code, QString());
        QCOMPARE(category.defaultAction, QStringLiteral("tunnel"));
        QVERIFY(!category.serverEnabled);
        QVERIFY(!category.userOverride.has_value());
        QCOMPARE(category.ruleCount, qint64(0));
    }

    void fixedStatuses()
    {
        QCOMPARE(PolicyStatus::initial(), PolicyStatus{});
        QCOMPARE(PolicyStatus::initial().reason, QString());
        const PolicyStatus parseError = PolicyStatus::parseError();
        QVERIFY(!parseError.active);
        QCOMPARE(parseError.reason, QStringLiteral("parse_error"));
        QCOMPARE(parseError.bundleRev, qint64(0));
        QCOMPARE(parseError.activeRuleCount, qint64(0));
        QVERIFY(parseError.categories.isEmpty());
    }

    void bundleRevTruncates_data()
    {
        QTest::addColumn<QByteArray>("literal");
        QTest::addColumn<qint64>("expected");
        QTest::addRow("3.7") << QByteArray("3.7") << qint64(3);
        QTest::addRow("-3.7 toward zero") << QByteArray("-3.7") << qint64(-3);
        QTest::addRow("integer") << QByteArray("42") << qint64(42);
        QTest::addRow("exponent") << QByteArray("1.5e2") << qint64(150);
        QTest::addRow("null") << QByteArray("null") << qint64(0);
        QTest::addRow("largest double below 2^63")
            << QByteArray("9223372036854774784.5") << qint64(9223372036854774784LL);
    }

    void bundleRevTruncates()
    {
        QFETCH(QByteArray, literal);
        QFETCH(qint64, expected);
        QCOMPARE(PolicyStatus::fromJsonText("{\"bundle_rev\": " + literal + "}").bundleRev, expected);
    }

    // Each of these makes the whole status unreadable.
    void statusRejects_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addRow("active_rule_count 3.0") << QByteArray(R"({"active_rule_count": 3.0})");
        QTest::addRow("bundle_rev 2^63") << QByteArray(R"({"bundle_rev": 9223372036854775808.0})");
        QTest::addRow("bundle_rev -1e19") << QByteArray(R"({"bundle_rev": -1e19})");
        QTest::addRow("bundle_rev 1e300") << QByteArray(R"({"bundle_rev": 1e300})");
        QTest::addRow("active_rule_count 3e0") << QByteArray(R"({"active_rule_count": 3e0})");
        QTest::addRow("active_rule_count text") << QByteArray(R"({"active_rule_count": "3"})");
        QTest::addRow("rule_count 1.0") << QByteArray(R"({"categories": [{"rule_count": 1.0}]})");
        QTest::addRow("bundle_rev text") << QByteArray(R"({"bundle_rev": "7"})");
        QTest::addRow("active text") << QByteArray(R"({"active": "yes"})");
        QTest::addRow("reason number") << QByteArray(R"({"reason": 1})");
        QTest::addRow("category not an object") << QByteArray(R"({"categories": ["streaming"]})");
        QTest::addRow("categories an object") << QByteArray(R"({"categories": {}})");
        QTest::addRow("user_override text") << QByteArray(R"({"categories": [{"user_override": "on"}]})");
        QTest::addRow("not an object") << QByteArray("[1, 2]");
        QTest::addRow("not JSON") << QByteArray("status: ok");
        QTest::addRow("trailing text") << QByteArray("{} x");
        QTest::addRow("empty") << QByteArray("");
    }

    void statusRejects()
    {
        QFETCH(QByteArray, text);
        bool threw = false;
        try {
            PolicyStatus::fromJsonText(text);
        } catch (const ResponseTypeException &) {
            threw = true;
        } catch (const ResponseFormatException &) {
            threw = true;
        }
        QVERIFY(threw);
    }

    void literalJsonKeepsStrings()
    {
        const QVariant value =
            LiteralJson::parse("{\"a\": \"x\\\"y\\u00e9\\n\", \"b\": [true, null, -0, 12345678901234]}");
        const QVariantMap map = value.toMap();
        QCOMPARE(map.value("a").toString(), QStringLiteral("x\"y\u00e9\n"));
        const QVariantList list = map.value("b").toList();
        QCOMPARE(list.size(), 4);
        QCOMPARE(list.at(0).toBool(), true);
        QVERIFY(LiteralJson::isNull(list.at(1)));
        QVERIFY(LiteralJson::isIntegerLiteral(list.at(2)));
        QCOMPARE(list.at(3).toLongLong(), 12345678901234LL);
    }

    void precedence_data()
    {
        QTest::addColumn<QByteArray>("category");
        QTest::addColumn<bool>("inForce");
        QTest::addColumn<QString>("action");
        QTest::addRow("override false beats server on")
            << QByteArray(R"({"server_enabled": true, "user_override": false})") << false << "tunnel";
        QTest::addRow("no override, server on") << QByteArray(R"({"server_enabled": true})") << true << "tunnel";
        QTest::addRow("null override, server on")
            << QByteArray(R"({"server_enabled": true, "user_override": null})") << true << "tunnel";
        QTest::addRow("no override, server off") << QByteArray(R"({"server_enabled": false})") << false << "tunnel";
        QTest::addRow("override true beats server off")
            << QByteArray(R"({"server_enabled": false, "user_override": true, "default_action": "block"})") << true
            << "block";
        QTest::addRow("action override replaces the default")
            << QByteArray(R"({"default_action": "bypass", "action_override": "tunnel"})") << false << "tunnel";
        QTest::addRow("empty action override keeps the default")
            << QByteArray(R"({"default_action": "bypass", "action_override": ""})") << false << "bypass";
    }

    void precedence()
    {
        QFETCH(QByteArray, category);
        QFETCH(bool, inForce);
        QFETCH(QString, action);
        const PolicyStatus status = PolicyStatus::fromJsonText("{\"categories\": [" + category + "]}");
        QCOMPARE(status.categories.first().inForce(), inForce);
        QCOMPARE(status.categories.first().effectiveAction(), action);
        // The list the screens show says the same.
        PolicyCategoryModel model;
        model.replaceRows(status.categories);
        QCOMPARE(model.data(model.index(0), PolicyCategoryModel::InForceRole).toBool(), inForce);
        QCOMPARE(model.data(model.index(0), PolicyCategoryModel::EffectiveActionRole).toString(), action);
    }

    void overlayReading()
    {
        const QList<PersonalRule> rules = PersonalRule::readOverlay(array(R"([
            {"type": "domain_suffix", "value": "  example.org ", "action": "block"},
            "not an object",
            42,
            {"type": "domain_suffix", "value": "   ", "action": "tunnel"},
            {"type": "domain_suffix", "action": "tunnel"},
            {"type": "anything", "value": "no-action.example"}
        ])"));
        const QList<PersonalRule> expected{{QStringLiteral("example.org"), QStringLiteral("block")},
                                           {QStringLiteral("no-action.example"), QStringLiteral("bypass")}};
        QCOMPARE(rules, expected);
    }

    void overlayOfWrongKindThrows()
    {
        QVERIFY_THROWS_EXCEPTION(ResponseTypeException,
                                 PersonalRule::readOverlay(array(R"([{"value": 5, "action": "block"}])")));
    }

    void overlayWritesKeysInOrder()
    {
        const QList<PersonalRule> rules{{QStringLiteral("a.example"), QStringLiteral("block")},
                                        {QStringLiteral("b\"q.example"), QStringLiteral("tunnel")}};
        QCOMPARE(PersonalRule::overlayJsonText(rules),
                 QByteArray("[{\"type\":\"domain_suffix\",\"value\":\"a.example\",\"action\":\"block\"},"
                            "{\"type\":\"domain_suffix\",\"value\":\"b\\\"q.example\",\"action\":\"tunnel\"}]"));
        QCOMPARE(PersonalRule::overlayJsonText({}), QByteArray("[]"));
        // What is written reads back the same.
        QCOMPARE(PersonalRule::readOverlay(QJsonDocument::fromJson(PersonalRule::overlayJsonText(rules)).array()),
                 rules);
    }

    void storedForm()
    {
        const PersonalRule rule{QStringLiteral("example.org"), QStringLiteral("block")};
        QCOMPARE(rule.toStoredJsonText(), QByteArray(R"({"domain":"example.org","action":"block"})"));
        QCOMPARE(PersonalRule::fromStoredJson(QJsonDocument::fromJson(rule.toStoredJsonText()).object()), rule);
        const std::optional<PersonalRule> defaults = PersonalRule::fromStoredJson(QJsonObject{});
        QCOMPARE(defaults, (PersonalRule{QString(), QStringLiteral("bypass")}));
        QVERIFY(!PersonalRule::fromStoredJson(QJsonObject{{"domain", 3}}).has_value());
    }
};

QTEST_GUILESS_MAIN(TestPolicyRecords)
#include "tst_policy_records.moc"
