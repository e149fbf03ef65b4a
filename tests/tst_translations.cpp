// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// The plugin's translations cover what the login view shows: every language it ships, and in each of
// them every text of the hint table, finished in the source and present in the compiled file. The
// table's texts are listed in translation_texts.h; lupdate's extraction from the code must agree with
// that list, so a text added to the code without a translation fails here.
#include "test_environment.h"
#include "translation_texts.h"
#include "ts_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

namespace {

const QString FilePrefix = QStringLiteral("pvo-wechat-auth-plugin_");

using PvoTest::translationsSourceDir;
using PvoTest::TsMessage;

// The locales of the files in dir named pvo-wechat-auth-plugin_<locale><suffix>.
QStringList localesOfFiles(const QString& dir, const QString& suffix)
{
    QStringList locales;
    for (const QString& name : QDir(dir).entryList({ FilePrefix + QLatin1Char('*') + suffix }, QDir::Files))
        locales.append(name.mid(FilePrefix.size(), name.size() - FilePrefix.size() - suffix.size()));
    locales.sort();
    return locales;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void shippedLocales();
    void codeTexts();
    void sources_data();
    void sources();
    void compiled_data();
    void compiled();

private:
    void addLocaleRows();

    // Context and source of every text lupdate finds in the plugin's code.
    QList<TsMessage> m_extracted;
};

void TestTranslations::initTestCase()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString extracted = dir.filePath(QStringLiteral("extracted.ts"));
    const QString lupdateError = PvoTest::runLupdate(QStringLiteral(PVO_LUPDATE_COMMAND), { extracted });
    QVERIFY2(lupdateError.isEmpty(), qPrintable(lupdateError));
    const QString error = PvoTest::readTsFile(extracted, &m_extracted);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// Exactly these languages, in the sources and in the build.
void TestTranslations::shippedLocales()
{
    const QStringList expected = sorted(PvoTest::shippedLocales());
    QCOMPARE(localesOfFiles(translationsSourceDir(), QStringLiteral(".ts")), expected);
    QCOMPARE(localesOfFiles(PvoTest::buildTranslationsDir(), QStringLiteral(".qm")), expected);
}

// The code's user-visible texts are the hint table's, all in its context, and the names of the QR area
// and its button that assistive technology reads.
void TestTranslations::codeTexts()
{
    QStringList found;
    for (const TsMessage& message : qAsConst(m_extracted))
        found.append(message.context + QStringLiteral(": ") + message.source);
    QStringList expected;
    for (const QString& text : PvoTest::hintTexts())
        expected.append(QLatin1String(PvoTest::HintContext) + QStringLiteral(": ") + text);
    for (const QString& text : PvoTest::accessibleTexts())
        expected.append(QLatin1String(PvoTest::AccessibleContext) + QStringLiteral(": ") + text);
    QCOMPARE(sorted(found), sorted(expected));
}

void TestTranslations::addLocaleRows()
{
    QTest::addColumn<QString>("locale");
    for (const QString& locale : PvoTest::shippedLocales())
        QTest::newRow(qPrintable(locale)) << locale;
}

void TestTranslations::sources_data()
{
    addLocaleRows();
}

// Every text of the code has a finished translation in the source; lrelease would compile an
// unfinished one as well.
void TestTranslations::sources()
{
    QFETCH(QString, locale);

    QList<TsMessage> messages;
    const QString error = PvoTest::readTsFile(
        translationsSourceDir() + QLatin1Char('/') + FilePrefix + locale + QStringLiteral(".ts"), &messages);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (const TsMessage& text : qAsConst(m_extracted)) {
        const auto entry
            = std::find_if(messages.cbegin(), messages.cend(), [&text](const TsMessage& message) {
                  return message.context == text.context && message.source == text.source;
              });
        QVERIFY2(entry != messages.cend(), qPrintable(QStringLiteral("missing: ") + text.source));
        QVERIFY2(entry->type.isEmpty(), qPrintable(entry->type + QStringLiteral(": ") + text.source));
        QVERIFY2(!entry->translation.trimmed().isEmpty(),
                 qPrintable(QStringLiteral("empty: ") + text.source));
    }
}

void TestTranslations::compiled_data()
{
    addLocaleRows();
}

// What the plugin's translator finds in the built file for each text of the hint table and each
// accessible name.
void TestTranslations::compiled()
{
    QFETCH(QString, locale);

    QTranslator translator;
    QVERIFY(translator.load(FilePrefix + locale, PvoTest::buildTranslationsDir()));
    QCOMPARE(translator.language(), locale);
    const bool english = locale.startsWith(QLatin1String("en"));
    QList<QPair<const char*, QString>> texts;
    for (const QString& text : PvoTest::hintTexts())
        texts.append({ PvoTest::HintContext, text });
    for (const QString& text : PvoTest::accessibleTexts())
        texts.append({ PvoTest::AccessibleContext, text });
    for (const auto& entry : qAsConst(texts)) {
        const QString& text = entry.second;
        const QString translation = translator.translate(entry.first, text.toUtf8().constData());
        QVERIFY2(!translation.trimmed().isEmpty(), qPrintable(QStringLiteral("untranslated: ") + text));
        // A copy of the English text is no translation.
        if (!english)
            QVERIFY2(translation != text, qPrintable(QStringLiteral("left in English: ") + text));
    }
}

QTEST_GUILESS_MAIN(TestTranslations)

#include "tst_translations.moc"
