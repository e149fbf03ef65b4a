// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "circle_widget.h"
#include "round_widget.h"
#include "single_content_widget.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QSignalSpy>
#include <QtTest>

Q_DECLARE_METATYPE(QMargins)
Q_DECLARE_METATYPE(Qt::MouseButton)

#include <memory>

namespace {

// The rectangle covering every pixel of the image that matches.
template<typename Predicate> QRect boundingRectOf(const QImage& image, Predicate matches)
{
    // Starts as a null rectangle, which disappears when united with the first pixel. If nothing
    // matches it stays null, and callers use isNull() to assert that a colour is absent.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (matches(image.pixelColor(x, y)))
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

// Renders the widget onto transparency: a window's background would otherwise
// hide what the widget leaves unpainted.
QImage render(QWidget* widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Leaves premultiplied storage so that pixels read as plain colours. The format also matters
    // where a whole rendering is compared with an image built as Format_ARGB32, because images of
    // different formats do not compare equal.
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The tolerance applies to each channel separately, alpha included, so a colour that is right but
// too transparent still fails.
bool near(const QColor& actual, const QColor& expected, int tolerance = 2)
{
    return qAbs(actual.red() - expected.red()) <= tolerance
        && qAbs(actual.green() - expected.green()) <= tolerance
        && qAbs(actual.blue() - expected.blue()) <= tolerance
        && qAbs(actual.alpha() - expected.alpha()) <= tolerance;
}

// Four saturated quadrants, so that the icon's pixels, its placement and its
// orientation can all be found in a rendering.
QPixmap quadrantIcon(int side)
{
    QPixmap pixmap(side, side);
    QPainter painter(&pixmap);
    // The pixmap starts uninitialised, so the four rectangles must cover it completely. Giving the
    // right and lower parts side - half keeps that true for odd sides: 21 splits into 10 and 11.
    const int half = side / 2;
    painter.fillRect(0, 0, half, half, Qt::red);
    painter.fillRect(half, 0, side - half, half, Qt::green);
    painter.fillRect(0, half, half, side - half, Qt::blue);
    painter.fillRect(half, half, side - half, side - half, Qt::yellow);
    return pixmap;
}

// The four icon colours have saturation 255, while a grey has 0, so the disc behind the icon is
// rejected. The alpha test also drops half-covered edge pixels.
bool isIconColour(const QColor& c)
{
    return c.alpha() == 255 && c.hsvSaturation() > 200;
}

// A plain widget of a fixed size painted in one colour.
QWidget* swatch(const QColor& colour, const QSize& size, const QString& name)
{
    auto* widget = new QWidget;
    widget->setObjectName(name);
    widget->setFixedSize(size);
    // render() does not ask for the window background, so this flag is what makes the palette
    // colour appear in the image. Without it the swatch would come out transparent.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    return widget;
}

// Reads names by position in the layout, hidden contents included. It expects widget items only: a
// spacer or nested layout would yield a null widget here.
QStringList layoutOrder(SingleContentWidget& container)
{
    QStringList names;
    for (int i = 0; i < container.layout()->count(); ++i)
        names << container.layout()->itemAt(i)->widget()->objectName();
    return names;
}

// isVisible() is true only when the ancestors are visible as well, so the container must be shown
// before this is called; otherwise the list is empty whatever the current content is.
QStringList shownContents(SingleContentWidget& container)
{
    QStringList names;
    for (int i = 0; i < container.layout()->count(); ++i) {
        QWidget* widget = container.layout()->itemAt(i)->widget();
        if (widget->isVisible())
            names << widget->objectName();
    }
    return names;
}

const QColor CircleGrey(0x9a, 0x9a, 0x9a);

} // namespace

// Qt Test calls the private slots in declaration order and runs a test once for each row of its
// _data function. A new slot therefore becomes a test simply by being declared here.
class TestPaintedWidgets : public QObject
{
    Q_OBJECT

private slots:
    void circlePaintsIconCentred_data();
    void circlePaintsIconCentred();
    void circleFillsWholeRectangleWithItsColour();
    void circleWithoutIconSizePaintsNoIcon();
    void circleClickOnRelease_data();
    void circleClickOnRelease();

    void roundFillsInsetRoundedRectangle_data();
    void roundFillsInsetRoundedRectangle();
    void roundTranslucentColourMasksWhatLiesBeneath_data();
    void roundTranslucentColourMasksWhatLiesBeneath();

    void contentOrderAndVisibility_data();
    void contentOrderAndVisibility();
    void contentShownAloneAndCentred();
    void showContentIgnoresUnknownAndCurrentIds();
    void contentAddedAgainUnderUsedId();
    void destroyedContents();
    void nullContentIgnored();
};

void TestPaintedWidgets::circlePaintsIconCentred_data()
{
    QTest::addColumn<QSize>("widgetSize");
    QTest::addColumn<QSize>("iconSize");
    QTest::addColumn<int>("pixmapSide");
    QTest::addColumn<QRect>("expectedIconRect");

    QTest::newRow("52 x 52, even") << QSize(52, 52) << QSize(32, 32) << 32 << QRect(10, 10, 32, 32);
    // An odd remainder can round either way. 53 - 32 leaves 21 and the icon starts at 11, while 80
    // - 21 leaves 59 and it starts at 29. Integer QRect centres give both: 26 - 31 / 2 = 11 and 39
    // - 20 / 2 = 29.
    QTest::newRow("53 x 53, odd") << QSize(53, 53) << QSize(32, 32) << 32 << QRect(11, 11, 32, 32);
    QTest::newRow("pixmap larger than the icon is scaled down")
        << QSize(52, 52) << QSize(32, 32) << 64 << QRect(10, 10, 32, 32);
    QTest::newRow("odd icon in a wide widget")
        << QSize(80, 52) << QSize(21, 20) << 32 << QRect(29, 16, 21, 20);
}

void TestPaintedWidgets::circlePaintsIconCentred()
{
    QFETCH(QSize, widgetSize);
    QFETCH(QSize, iconSize);
    QFETCH(int, pixmapSide);
    QFETCH(QRect, expectedIconRect);

    CircleWidget circle;
    circle.setFixedSize(widgetSize);
    circle.setColor(CircleGrey);
    circle.setIconSize(iconSize);
    circle.setPixmap(quadrantIcon(pixmapSide));

    const QImage image = render(&circle);
    // The painted pixels are measured first and the reported iconRect() second, so the two cannot
    // drift apart unnoticed.
    QCOMPARE(boundingRectOf(image, isIconColour), expectedIconRect);
    QCOMPARE(circle.iconRect(), expectedIconRect);

    // The whole pixmap lands in the rectangle, the right way round.
    const QRect r = expectedIconRect;
    QCOMPARE(image.pixelColor(r.topLeft()), QColor(Qt::red));
    QCOMPARE(image.pixelColor(r.topRight()), QColor(Qt::green));
    QCOMPARE(image.pixelColor(r.bottomLeft()), QColor(Qt::blue));
    QCOMPARE(image.pixelColor(r.bottomRight()), QColor(Qt::yellow));
}

void TestPaintedWidgets::circleFillsWholeRectangleWithItsColour()
{
    CircleWidget circle;
    circle.setFixedSize(52, 52);
    circle.setColor(CircleGrey);
    QImage image = render(&circle);

    // An ellipse over the whole rectangle: the middle of every edge is covered,
    // the corners are not.
    for (const QPoint& p : { QPoint(26, 0), QPoint(0, 26), QPoint(51, 26), QPoint(26, 51) })
        QVERIFY2(image.pixelColor(p).alpha() > 100,
                 qPrintable(QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y())));
    for (const QPoint& p : { QPoint(0, 0), QPoint(51, 0), QPoint(0, 51), QPoint(51, 51) })
        QCOMPARE(image.pixelColor(p).alpha(), 0);
    // These two pixels lie wholly inside the ellipse and must match exactly, unlike the edge
    // pixels above, which are only partly covered. The one at x = 4 also rules out a disc
    // noticeably smaller than the widget.
    QCOMPARE(image.pixelColor(26, 26), CircleGrey);
    QCOMPARE(image.pixelColor(4, 26), CircleGrey);

    // setColor stores; the next paint uses it.
    circle.setColor(QColor(10, 20, 30));
    image = render(&circle);
    QCOMPARE(image.pixelColor(26, 26), QColor(10, 20, 30));
    QCOMPARE(circle.color(), QColor(10, 20, 30));

    CircleWidget fresh;
    QCOMPARE(fresh.color(), QColor(Qt::white));
    QVERIFY(fresh.pixmap().isNull());
    // This is the invalid size of a default-constructed QSize. The next test relies on it: a
    // circle left with this size paints no icon.
    QCOMPARE(fresh.iconSize(), QSize(-1, -1));
}

void TestPaintedWidgets::circleWithoutIconSizePaintsNoIcon()
{
    CircleWidget circle;
    circle.setFixedSize(52, 52);
    circle.setColor(CircleGrey);
    // Only the pixmap is set. Its own 32 x 32 size must not serve as a fallback for the icon size.
    circle.setPixmap(quadrantIcon(32));

    const QImage image = render(&circle);
    QVERIFY(boundingRectOf(image, isIconColour).isNull());
}

void TestPaintedWidgets::circleClickOnRelease_data()
{
    QTest::addColumn<QPoint>("releaseAt");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("emitsClicked");

    QTest::newRow("centre") << QPoint(26, 26) << Qt::LeftButton << true;
    QTest::newRow("top left pixel") << QPoint(0, 0) << Qt::LeftButton << true;
    QTest::newRow("last column") << QPoint(51, 26) << Qt::LeftButton << true;
    QTest::newRow("last row") << QPoint(26, 51) << Qt::LeftButton << true;
    QTest::newRow("last pixel") << QPoint(51, 51) << Qt::LeftButton << true;
    QTest::newRow("any button") << QPoint(26, 26) << Qt::RightButton << true;
    // Coordinates start at 0, so column 51 is the last one inside a widget 52 wide and 52 is the
    // first outside. The rows around here pin that boundary from both sides.
    QTest::newRow("right of it") << QPoint(52, 26) << Qt::LeftButton << false;
    QTest::newRow("below it") << QPoint(26, 52) << Qt::LeftButton << false;
    QTest::newRow("left of it") << QPoint(-1, 26) << Qt::LeftButton << false;
    QTest::newRow("far away") << QPoint(300, -40) << Qt::LeftButton << false;
}

void TestPaintedWidgets::circleClickOnRelease()
{
    QFETCH(QPoint, releaseAt);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, emitsClicked);

    CircleWidget circle;
    circle.setFixedSize(52, 52);
    circle.show();
    QVERIFY(QTest::qWaitForWindowExposed(&circle));

    QSignalSpy clicked(&circle, &CircleWidget::clicked);
    // The press lands in the centre for all rows, so only the release position decides the
    // outcome. The count is checked in between because a press alone must not emit.
    QTest::mousePress(&circle, button, {}, QPoint(26, 26));
    QCOMPARE(clicked.count(), 0);
    // The widget that took the press receives the release, wherever it happens.
    QTest::mouseRelease(&circle, button, {}, releaseAt);
    QCOMPARE(clicked.count(), emitsClicked ? 1 : 0);
}

void TestPaintedWidgets::roundFillsInsetRoundedRectangle_data()
{
    QTest::addColumn<QMargins>("contentsMargins");
    QTest::addColumn<QRect>("filledRect");

    QTest::newRow("no margins") << QMargins() << QRect(1, 1, 142, 142);
    // Margins are left, top, right, bottom. They leave a contents rectangle of (10, 5, 134, 119)
    // in the 144 x 144 widget, and one further pixel off each side gives (11, 6, 132, 117). A zero
    // margin therefore still keeps the one-pixel ring.
    QTest::newRow("inside the contents margins") << QMargins(10, 5, 0, 20) << QRect(11, 6, 132, 117);
}

void TestPaintedWidgets::roundFillsInsetRoundedRectangle()
{
    QFETCH(QMargins, contentsMargins);
    QFETCH(QRect, filledRect);

    const QColor fill(0x20, 0x60, 0xa0);
    RoundWidget round;
    round.setFixedSize(144, 144);
    round.setContentsMargins(contentsMargins);
    round.setColor(fill);
    const QImage image = render(&round);
    QCOMPARE(image.size(), QSize(144, 144));

    // Nothing outside the inset rectangle, the outer ring included, is painted.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!filledRect.contains(x, y) && image.pixelColor(x, y).alpha() != 0)
                QFAIL(qPrintable(QStringLiteral("painted outside at (%1, %2)").arg(x).arg(y)));
        }
    }

    // Straight edges are filled right up to the inset rectangle's border.
    const QPoint c = filledRect.center();
    // The rectangle lies on whole pixels, so its straight edges have full coverage and must equal
    // the fill exactly. The point 8 px along the top is where the corner arc has just ended; a
    // larger radius would leave it partly covered.
    for (const QPoint& p : { QPoint(filledRect.left(), c.y()), QPoint(filledRect.right(), c.y()),
                             QPoint(c.x(), filledRect.top()), QPoint(c.x(), filledRect.bottom()),
                             QPoint(filledRect.left() + 8, filledRect.top()), c })
        QCOMPARE(image.pixelColor(p), fill);

    // Corners of radius 8: the pixel one step in from the corner lies outside
    // the arc (about 9.2 px from its centre), the one three steps in inside it
    // (about 6.4 px). A radius of 4 or 12 would turn one of them round.
    const QPoint tl = filledRect.topLeft();
    QVERIFY(image.pixelColor(tl + QPoint(1, 1)).alpha() < 40);
    QCOMPARE(image.pixelColor(tl + QPoint(3, 3)), fill);
    // QRect::bottomRight() is the last pixel inside the rectangle, so subtracting the offsets
    // mirrors the checks made at the top left.
    const QPoint br = filledRect.bottomRight();
    QVERIFY(image.pixelColor(br - QPoint(1, 1)).alpha() < 40);
    QCOMPARE(image.pixelColor(br - QPoint(3, 3)), fill);

    // And the whole shape is the antialiased rounded rectangle of radius 8.
    QImage expected(image.size(), QImage::Format_ARGB32);
    expected.fill(Qt::transparent);
    {
        // The inner scope destroys the painter, which ends painting before the image is compared.
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(filledRect, 8, 8);
        painter.fillPath(path, fill);
    }
    // No tolerance here: inset, radius and antialiasing have to agree in every pixel.
    QCOMPARE(image, expected);
}

void TestPaintedWidgets::roundTranslucentColourMasksWhatLiesBeneath_data()
{
    QTest::addColumn<QColor>("beneath");
    QTest::addColumn<QColor>("maskedResult");

    // Black at alpha 76 keeps 179/255 of what lies beneath.
    QTest::newRow("over white") << QColor(Qt::white) << QColor(179, 179, 179);
    QTest::newRow("over red") << QColor(Qt::red) << QColor(179, 0, 0);
    // 255 - 76 = 179, so 100 becomes 100 * 179 / 255, about 70.2, and 150 and 200 become about
    // 105.3 and 140.4. The checks allow a difference of 1 for rounding in the blend.
    QTest::newRow("over a grey") << QColor(100, 150, 200) << QColor(70, 105, 140);
}

void TestPaintedWidgets::roundTranslucentColourMasksWhatLiesBeneath()
{
    QFETCH(QColor, beneath);
    QFETCH(QColor, maskedResult);

    std::unique_ptr<QWidget> background(swatch(beneath, QSize(144, 144), QStringLiteral("background")));
    // The background is the parent and deletes the mask, so only the background is held by a smart
    // pointer.
    auto* mask = new RoundWidget(background.get());
    mask->setFixedSize(144, 144);
    mask->setColor(QColor(0, 0, 0, 76));
    QCOMPARE(mask->color().alpha(), 76);

    const QImage image = render(background.get());
    QVERIFY2(near(image.pixelColor(72, 72), maskedResult, 1),
             qPrintable(image.pixelColor(72, 72).name(QColor::HexArgb)));
    QVERIFY(near(image.pixelColor(1, 72), maskedResult, 1));
    // The outer ring shows what lies beneath, untouched.
    QCOMPARE(image.pixelColor(0, 72), beneath);
    QCOMPARE(image.pixelColor(143, 143), beneath);
    // This pixel is inside the inset rectangle but outside its rounded corner: it lies about 10.6
    // px from the arc's centre, beyond the radius of 8. It must keep the background colour
    // exactly.
    QCOMPARE(image.pixelColor(1, 1), beneath);
}

void TestPaintedWidgets::contentOrderAndVisibility_data()
{
    QTest::addColumn<QList<int>>("addedIds");
    QTest::addColumn<QStringList>("expectedOrder");
    QTest::addColumn<QString>("expectedVisible");

    // The id acts as an insert position at the moment of adding, not as a sort key. 1, 2 and 3
    // each exceed the count so far and are appended, then 0 goes to the front. The first content
    // added is the visible one, wherever it ends up in the order.
    QTest::newRow("1, 2, 3 then 0") << QList<int> { 1, 2, 3, 0 } << QStringList { "0", "1", "2", "3" } << "1";
    QTest::newRow("in id order") << QList<int> { 0, 1, 2 } << QStringList { "0", "1", "2" } << "0";
    // 5 and 9 are appended, then 1 is inserted at position 1, between them. Sorting by id would
    // have given 1, 5, 9.
    QTest::newRow("ids beyond the count append")
        << QList<int> { 5, 9, 1 } << QStringList { "5", "1", "9" } << "5";
    QTest::newRow("inserted before") << QList<int> { 2, 0, 1 } << QStringList { "0", "1", "2" } << "2";
    QTest::newRow("negative id appends") << QList<int> { 0, -3 } << QStringList { "0", "-3" } << "0";
}

void TestPaintedWidgets::contentOrderAndVisibility()
{
    QFETCH(QList<int>, addedIds);
    QFETCH(QStringList, expectedOrder);
    QFETCH(QString, expectedVisible);

    SingleContentWidget container;
    container.resize(200, 100);
    for (int id : addedIds)
        container.addContent(id, swatch(Qt::darkCyan, QSize(20, 20), QString::number(id)));
    container.show();
    QVERIFY(QTest::qWaitForWindowExposed(&container));

    QCOMPARE(layoutOrder(container), expectedOrder);
    QCOMPARE(shownContents(container), QStringList { expectedVisible });
    QCOMPARE(container.currentContent()->objectName(), expectedVisible);
    for (int id : addedIds) {
        // The swatches were created without a parent. Adding them hands them to the container,
        // which then deletes them as its children.
        QCOMPARE(container.content(id)->parentWidget(), &container);
        QCOMPARE(container.content(id)->objectName(), QString::number(id));
    }
}

void TestPaintedWidgets::contentShownAloneAndCentred()
{
    SingleContentWidget container;
    container.setFixedSize(145, 145);
    QWidget* red = swatch(Qt::red, QSize(144, 144), QStringLiteral("red"));
    QWidget* blue = swatch(Qt::blue, QSize(32, 32), QStringLiteral("blue"));
    QWidget* green = swatch(Qt::green, QSize(100, 40), QStringLiteral("green"));
    container.addContent(0, blue);
    container.addContent(1, red);
    container.addContent(2, green);
    container.show();
    QVERIFY(QTest::qWaitForWindowExposed(&container));

    const auto colourBounds = [](const QImage& image, const QColor& colour) {
        return boundingRectOf(image, [&colour](const QColor& c) {
            return c == colour;
        });
    };

    // Hidden contents take no room: the visible one is centred on its own.
    QImage image = render(&container);
    // The odd container size leaves half pixels, which round down: (145 - 32) / 2 = 56.5 gives 56.
    // The same rule gives 22 and 52 for the 100 x 40 content and 0 for the 144 x 144 one.
    QCOMPARE(colourBounds(image, Qt::blue), QRect(56, 56, 32, 32));
    QVERIFY(colourBounds(image, Qt::red).isNull());
    QVERIFY(colourBounds(image, Qt::green).isNull());

    container.showContent(2);
    // The layout is recalculated through the event loop after a switch, so the geometry is polled
    // rather than read once. Rendering waits until it has settled.
    QTRY_COMPARE(green->geometry(), QRect(22, 52, 100, 40));
    image = render(&container);
    QCOMPARE(colourBounds(image, Qt::green), QRect(22, 52, 100, 40));
    QVERIFY(colourBounds(image, Qt::blue).isNull());
    QCOMPARE(shownContents(container), QStringList { "green" });

    container.showContent(1);
    QTRY_COMPARE(red->geometry(), QRect(0, 0, 144, 144));
    image = render(&container);
    QCOMPARE(colourBounds(image, Qt::red), QRect(0, 0, 144, 144));
    QCOMPARE(shownContents(container), QStringList { "red" });
    QCOMPARE(container.currentContent(), red);
}

void TestPaintedWidgets::showContentIgnoresUnknownAndCurrentIds()
{
    SingleContentWidget container;
    QWidget* first = swatch(Qt::red, QSize(20, 20), QStringLiteral("first"));
    QWidget* second = swatch(Qt::blue, QSize(20, 20), QStringLiteral("second"));
    container.addContent(1, first);
    container.addContent(2, second);
    container.show();
    QVERIFY(QTest::qWaitForWindowExposed(&container));

    container.showContent(7);
    QCOMPARE(container.currentContent(), first);
    QCOMPARE(shownContents(container), QStringList { "first" });

    // Showing the current content again must not hide it on the way.
    container.showContent(2);
    // Hiding the widget behind the container's back makes the next call observable: if
    // showContent() did anything for the current content, the widget would reappear. It stays
    // hidden, so the call left it alone.
    second->hide();
    container.showContent(2);
    QCOMPARE(container.currentContent(), second);
    QVERIFY(second->isHidden());
    QVERIFY(first->isHidden());
}

void TestPaintedWidgets::contentAddedAgainUnderUsedId()
{
    SingleContentWidget container;
    QWidget* zero = swatch(Qt::red, QSize(20, 20), QStringLiteral("zero"));
    QWidget* firstOne = swatch(Qt::blue, QSize(20, 20), QStringLiteral("firstOne"));
    QWidget* secondOne = swatch(Qt::green, QSize(20, 20), QStringLiteral("secondOne"));
    container.addContent(0, zero);
    container.addContent(1, firstOne);
    container.addContent(1, secondOne);
    container.show();
    QVERIFY(QTest::qWaitForWindowExposed(&container));

    // secondOne is inserted at position 1 and pushes firstOne back. The displaced widget stays in
    // the layout, hidden, although its id now leads to the newer one.
    QCOMPARE(layoutOrder(container), (QStringList { "zero", "secondOne", "firstOne" }));
    QCOMPARE(container.content(1), secondOne);
    QCOMPARE(shownContents(container), QStringList { "zero" });

    container.showContent(1);
    QCOMPARE(shownContents(container), QStringList { "secondOne" });

    // Replacing the current content's id keeps the current one on screen
    // until the id is shown again.
    QWidget* thirdOne = swatch(Qt::yellow, QSize(20, 20), QStringLiteral("thirdOne"));
    container.addContent(1, thirdOne);
    QCOMPARE(shownContents(container), QStringList { "secondOne" });
    QCOMPARE(container.currentContent(), secondOne);
    // Id 1 was already the last one shown, yet this call has to switch. What counts as current is
    // therefore the widget, not the id.
    container.showContent(1);
    QCOMPARE(shownContents(container), QStringList { "thirdOne" });
    // zero and the three widgets added under id 1 are all still there: replacing an id removes
    // nothing from the layout.
    QCOMPARE(container.layout()->count(), 4);
}

void TestPaintedWidgets::destroyedContents()
{
    SingleContentWidget container;
    QWidget* first = swatch(Qt::red, QSize(20, 20), QStringLiteral("first"));
    QWidget* second = swatch(Qt::blue, QSize(20, 20), QStringLiteral("second"));
    container.addContent(1, first);
    container.addContent(2, second);
    container.show();
    QVERIFY(QTest::qWaitForWindowExposed(&container));

    delete second;
    // The container must notice that a content was deleted from outside. Its id then behaves like
    // an unknown one, so showing it leaves the current content in place.
    QCOMPARE(container.content(2), nullptr);
    container.showContent(2);
    QCOMPARE(container.currentContent(), first);
    QCOMPARE(shownContents(container), QStringList { "first" });

    // With the current content gone, the next one added takes its place.
    delete first;
    QCOMPARE(container.currentContent(), nullptr);
    QWidget* third = swatch(Qt::green, QSize(20, 20), QStringLiteral("third"));
    container.addContent(3, third);
    // No showContent() call is needed, because an added content becomes current whenever there is
    // none. The fourth one below finds the third in place and stays hidden.
    QCOMPARE(container.currentContent(), third);
    QCOMPARE(shownContents(container), QStringList { "third" });
    QWidget* fourth = swatch(Qt::green, QSize(20, 20), QStringLiteral("fourth"));
    container.addContent(4, fourth);
    QCOMPARE(shownContents(container), QStringList { "third" });
}

void TestPaintedWidgets::nullContentIgnored()
{
    SingleContentWidget container;
    container.addContent(0, nullptr);
    QCOMPARE(container.layout()->count(), 0);
    QCOMPARE(container.currentContent(), nullptr);

    QWidget* first = swatch(Qt::red, QSize(20, 20), QStringLiteral("first"));
    container.addContent(1, first);
    // A null widget under a used id must not clear that id: the earlier content stays registered,
    // current and in the layout.
    container.addContent(1, nullptr);
    QCOMPARE(container.content(1), first);
    QCOMPARE(container.currentContent(), first);
    QCOMPARE(container.layout()->count(), 1);
}

// Widgets need a QApplication, which this macro creates before running the tests. The moc include
// below it is required because the Q_OBJECT class is defined in a source file rather than a
// header.
QTEST_MAIN(TestPaintedWidgets)
#include "tst_painted_widgets.moc"
