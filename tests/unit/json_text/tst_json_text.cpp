// SPDX-License-Identifier: MIT
// Hand-written JSON text must read back as the same values and escape
// exactly as QJsonDocument does, whatever the characters.
#include "services/tunnel/TunnelConfig.h"
#include "util/JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

class TestJsonText : public QObject {
    Q_OBJECT

private slots:
    void stringMatchesQJsonDocument_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("empty") << QString();
        QTest::newRow("plain") << QStringLiteral("node1.example:443");
        QTest::newRow("quote and backslash") << QStringLiteral("a\"b\\c");
        QTest::newRow("named controls") << QStringLiteral("\b\f\n\r\t");
        QTest::newRow("other controls") << QString::fromUtf16(u"\u0001\u001f\u0000x", 4);
        QTest::newRow("slash kept") << QStringLiteral("http://a/b");
        QTest::newRow("cyrillic and cjk") << QStringLiteral("Сервер 服务器");
        QTest::newRow("farsi digits") << QStringLiteral("۱۲۳");
        QTest::newRow("surrogate pair") << QString::fromUtf16(u"\U0001F600");
        QTest::newRow("delete char") << QStringLiteral("a\x7f"
                                                       "b");
        // A surrogate without its partner has no UTF-8 form: written raw, it
        // came back as another character.
        QTest::newRow("lone low surrogate") << QString::fromUtf16(u"a\xde00"
                                                                  "b",
                                                                  3);
        QTest::newRow("lone high surrogate at the end") << QString::fromUtf16(u"\xe9\xd83d", 2);
        QTest::newRow("pair reversed") << QString::fromUtf16(u"\xde00\xd83d", 2);
    }
    void stringMatchesQJsonDocument()
    {
        QFETCH(QString, value);
        QByteArray ours;
        JsonText::appendString(ours, value);
        const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        QCOMPARE(ours, wrapped.mid(1, wrapped.size() - 2));
        QCOMPARE(QJsonDocument::fromJson('[' + ours + ']').array().at(0).toString(), value);
    }

    void valuesMatchQJsonDocument_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("null") << QJsonValue(QJsonValue::Null);
        QTest::newRow("true") << QJsonValue(true);
        QTest::newRow("false") << QJsonValue(false);
        QTest::newRow("integer") << QJsonValue(42);
        QTest::newRow("fraction") << QJsonValue(0.25);
        QTest::newRow("array") << QJsonValue(QJsonArray{1, QStringLiteral("x")});
        QTest::newRow("object") << QJsonValue(QJsonObject{{QStringLiteral("k"), QStringLiteral("v\n")}});
    }
    void valuesMatchQJsonDocument()
    {
        QFETCH(QJsonValue, value);
        QByteArray ours;
        JsonText::appendValue(ours, value);
        const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        QCOMPARE(ours, wrapped.mid(1, wrapped.size() - 2));
    }

    // The configuration's own text reads back as its map, with awkward
    // characters in every kind of field.
    void tunnelConfigTextReadsBackAsItsMap()
    {
        TunnelConfig c;
        c.server = QStringLiteral("nöde\"1\".example:443");
        c.psk = QStringLiteral("k\\e\ty");
        c.userId = QStringLiteral("ид-\u0002");
        c.rotationThresholdKb = 4096;
        c.disableIpv6 = true;
        c.splitTunnelCidrs = {QStringLiteral("10.0.0.0/8"), QStringLiteral("a\"b")};
        // An empty list passes only if the text and the map treat it alike, both keeping the key
        // or both leaving it out.
        c.splitTunnelDomains = {};
        c.tlsFingerprintOverride = QStringLiteral("edge");
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(c.toJsonUtf8(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        // Objects compare by key and value, so this says nothing about the order of keys in the
        // text; the byte comparison on the next line does.
        QCOMPARE(doc.object(), c.toMap());
        QCOMPARE(TunnelConfig::fromMap(doc.object()).toJsonUtf8(), c.toJsonUtf8());
    }
};

QTEST_GUILESS_MAIN(TestJsonText)
#include "tst_json_text.moc"
