// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// The login view's two lines in every shipped language, laid out by the real LoginWidget at the width
// a shell gives it: no text is cut off. A title takes at most two lines, the tip at most four, no line
// is wider than its label, every character has a glyph, and the layout gives each label the height it
// asks for. The pictures of each language are written to <build>/tests/translations-layout/.
#include "login_widget.h"

#include "private_system_bus.h"
#include "test_environment.h"
#include "translation_texts.h"

#include <QApplication>
#include <QDir>
#include <QGlyphRun>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QScopeGuard>
#include <QTextLayout>
#include <QTranslator>
#include <QtTest>

namespace {

// The login view itself asks only for the width of its 145 px QR frame, at which even the longer English
// titles take four lines. A shell sets it in its login column under the user's avatar and name, about
// as wide as the password field there: 280 px, where the English titles take two.
constexpr int ViewWidth = 280;
constexpr int MaxTitleLines = 2;
constexpr int MaxTipLines = 4;

// Every lookup of a translation while the translator is installed.
class RecordingTranslator : public QTranslator
{
public:
    struct Lookup
    {
        QString context;
        QString source;
        bool disambiguated = false;
        int n = -1;
    };

    using QTranslator::QTranslator;

    // QCoreApplication reports an empty translator as not installed.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override
    {
        m_lookups.append(
            { QString::fromUtf8(context), QString::fromUtf8(sourceText), disambiguation != nullptr, n });
        return QString();
    }

    QList<Lookup> lookups() const { return m_lookups; }

private:
    mutable QList<Lookup> m_lookups;
};

// A text as QLabel lays it out (word wrap, centred) in the label's font and width.
struct TextMeasure
{
    int lines = 0;
    qreal widestLine = 0;
    qreal height = 0;
    qreal singleLineWidth = 0;
    QString missingGlyphs;
};

TextMeasure measure(const QString& text, const QFont& font, int width)
{
    TextMeasure result;
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    // Lines follow each other at the font's leading, which may be negative, as QLabel draws them.
    const qreal leading = QFontMetricsF(font).leading();
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (result.lines > 0)
            result.height += leading;
        line.setPosition(QPointF(0, result.height));
        result.height += line.height();
        result.widestLine = qMax(result.widestLine, line.naturalTextWidth());
        ++result.lines;
    }
    layout.endLayout();

    // Glyph 0 is the font's "missing" box: the machine has no font for these characters.
    for (const QGlyphRun& run : layout.glyphRuns()) {
        if (run.glyphIndexes().contains(0))
            result.missingGlyphs = run.rawFont().familyName();
    }
    result.singleLineWidth = QFontMetricsF(font).horizontalAdvance(text);
    return result;
}

} // namespace

class TestTranslationsLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lookups();
    void layout_data();
    void layout();

private:
    PvoTest::PrivateSystemBus m_bus;
    QDir m_imageDir;
};

void TestTranslationsLayout::initTestCase()
{
    // The login view reads the system network service: a private bus, never the machine's.
    QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString()));
    m_imageDir.setPath(QCoreApplication::applicationDirPath() + QStringLiteral("/translations-layout"));
    QVERIFY(m_imageDir.mkpath(QStringLiteral(".")));
}

// The view looks up exactly the texts the translations cover, in their context, as plain texts.
void TestTranslationsLayout::lookups()
{
    RecordingTranslator recorder;
    QVERIFY(QCoreApplication::installTranslator(&recorder));
    auto removeRecorder = qScopeGuard([&recorder] {
        QCoreApplication::removeTranslator(&recorder);
    });
    // Constructing the view applies its first hint, which translates the whole hint table.
    LoginWidget widget;

    QStringList found;
    for (const RecordingTranslator::Lookup& lookup : recorder.lookups()) {
        if (lookup.context != QLatin1String(PvoTest::HintContext))
            continue;
        QVERIFY2(!lookup.disambiguated, qPrintable(lookup.source));
        QCOMPARE(lookup.n, -1);
        if (!found.contains(lookup.source))
            found.append(lookup.source);
    }
    found.sort();
    QStringList expected = PvoTest::hintTexts();
    expected.sort();
    QCOMPARE(found, expected);
}

void TestTranslationsLayout::layout_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("source") << QString();
    for (const QString& locale : PvoTest::shippedLocales())
        QTest::newRow(qPrintable(locale)) << locale;
}

void TestTranslationsLayout::layout()
{
    QFETCH(QString, locale);

    QTranslator translator;
    if (!locale.isEmpty()) {
        QVERIFY(translator.load(QStringLiteral("pvo-wechat-auth-plugin_") + locale,
                                PvoTest::buildTranslationsDir()));
        QVERIFY(QCoreApplication::installTranslator(&translator));
    }
    auto removeTranslator = qScopeGuard([&translator] {
        QCoreApplication::removeTranslator(&translator);
    });
    const auto translated = [](const QString& text) {
        return QCoreApplication::translate(PvoTest::HintContext, text.toUtf8().constData());
    };

    LoginWidget widget;
    const QList<QLabel*> labels = widget.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(labels.size(), 2);
    QLabel* title = widget.findChild<QLabel*>(QStringLiteral("titleLabel"), Qt::FindDirectChildrenOnly);
    QLabel* tip = widget.findChild<QLabel*>(QStringLiteral("tipLabel"), Qt::FindDirectChildrenOnly);
    QVERIFY(title);
    QVERIFY(tip);

    QString widestTitle;
    qreal widestTitleWidth = 0;
    qreal widestTitleLine = 0;
    int mostTitleLines = 0;
    int tipLines = 0;
    QList<QImage> pictures;
    for (const QString& source : PvoTest::hintTitles()) {
        const QString titleText = translated(source);
        const QString tipText = source == PvoTest::Hint::networkFailure()
            ? translated(PvoTest::Hint::networkFailureTip())
            : QString();
        title->setText(titleText);
        tip->setText(tipText);
        tip->setVisible(!tipText.isEmpty());
        widget.resize(ViewWidth, widget.heightForWidth(ViewWidth));
        widget.layout()->activate();
        QCOMPARE(widget.width(), ViewWidth);

        struct Line
        {
            QLabel* label;
            QString text;
            int maxLines;
        };
        QList<Line> lines { { title, titleText, MaxTitleLines } };
        if (!tipText.isEmpty())
            lines.append({ tip, tipText, MaxTipLines });
        for (const Line& line : qAsConst(lines)) {
            const QString what = source + QStringLiteral(": ") + line.text;
            const int width = line.label->contentsRect().width();
            const TextMeasure m = measure(line.text, line.label->font(), width);
            QVERIFY2(m.missingGlyphs.isEmpty(),
                     qPrintable(QStringLiteral("no glyphs in ") + m.missingGlyphs + QStringLiteral(" for ")
                                + what));
            QVERIFY2(m.lines <= line.maxLines,
                     qPrintable(QStringLiteral("%1 lines: %2").arg(m.lines).arg(what)));
            QVERIFY2(
                m.widestLine <= width,
                qPrintable(
                    QStringLiteral("a line of %1 px in %2 px: %3").arg(m.widestLine).arg(width).arg(what)));
            QVERIFY2(m.height <= line.label->contentsRect().height(),
                     qPrintable(QStringLiteral("%1 px high in %2 px: %3")
                                    .arg(m.height)
                                    .arg(line.label->contentsRect().height())
                                    .arg(what)));
            QVERIFY2(line.label->heightForWidth(line.label->width()) <= line.label->height(),
                     qPrintable(what));
            if (line.label == title) {
                mostTitleLines = qMax(mostTitleLines, m.lines);
                widestTitleLine = qMax(widestTitleLine, m.widestLine);
                if (m.singleLineWidth > widestTitleWidth) {
                    widestTitleWidth = m.singleLineWidth;
                    widestTitle = line.text;
                }
            } else {
                tipLines = m.lines;
            }
        }
        pictures.append(
            widget.grab(QRect(0, title->y(), widget.width(), widget.height() - title->y())).toImage());
    }

    // One picture of all hints, one under the other.
    int height = 0;
    for (const QImage& picture : qAsConst(pictures))
        height += picture.height() + 1;
    QImage sheet(ViewWidth, height, QImage::Format_RGB32);
    sheet.fill(Qt::darkGray);
    QPainter painter(&sheet);
    int y = 0;
    for (const QImage& picture : qAsConst(pictures)) {
        painter.drawImage(0, y, picture);
        y += picture.height() + 1;
    }
    painter.end();
    const QString name = locale.isEmpty() ? QStringLiteral("source") : locale;
    QVERIFY(sheet.save(m_imageDir.filePath(name + QStringLiteral(".png"))));

    qInfo().noquote() << QStringLiteral(
                             "%1: widest title %2 px on one line (\"%3\"), at %4 px %5 lines, widest "
                             "line %6 px; tip %7 lines; fonts %8 px / %9 px %10")
                             .arg(name)
                             .arg(qCeil(widestTitleWidth))
                             .arg(widestTitle)
                             .arg(ViewWidth)
                             .arg(mostTitleLines)
                             .arg(qCeil(widestTitleLine))
                             .arg(tipLines)
                             .arg(title->font().pixelSize())
                             .arg(tip->font().pixelSize())
                             .arg(QFontInfo(title->font()).family());
}

PVO_WEBENGINE_TEST_MAIN(TestTranslationsLayout)
#include "tst_translations_layout.moc"
