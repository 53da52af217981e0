/*
 * Draws the wizard's frame: a header that stacks a bold, enlarged title over a word-wrapped
 * subtitle on a white band, and a fixed-width side column. The side column paints a gradient, a
 * picture and a vertical column of step marks. SetImage and SetRoute only store the picture, the
 * step count and the current index and request a repaint; paintEvent reads them back.
 * DefaultWizardImage builds its picture fresh on each call, using three small drawing helpers on a
 * transparent canvas.
 */
#include "WizardShell.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

// Both labels are created as children of the header, so the header owns and deletes them.
TWizardHeader::TWizardHeader(QWidget *Parent) : QWidget(Parent), FTitle(new QLabel(this)), FSubtitle(new QLabel(this))
{
    setObjectName(QStringLiteral("Header"));
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(18, 10, 18, 10);
    l->setSpacing(4);
    QFont f = FTitle->font();
    f.setBold(true);
    // The title is a quarter larger than the inherited font: for example, 8 pt becomes 10 pt.
    f.setPointSizeF(f.pointSizeF() * 1.25);
    FTitle->setFont(f);
    FTitle->setObjectName(QStringLiteral("HeaderTitle"));
    FSubtitle->setObjectName(QStringLiteral("HeaderSubtitle"));
    FSubtitle->setWordWrap(true);
    // Titles keep their leading blanks as written.
    FTitle->setTextFormat(Qt::PlainText);
    FSubtitle->setTextFormat(Qt::PlainText);
    l->addWidget(FTitle);
    l->addWidget(FSubtitle);
    setMinimumHeight(64);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, QColor(0x20, 0x20, 0x20));
    setPalette(p);
}

// Because both labels use plain-text format, a '<' in either text is shown as written and never
// parsed as markup.
void TWizardHeader::SetTexts(const QString &Title, const QString &Subtitle)
{
    FTitle->setText(Title);
    FSubtitle->setText(Subtitle);
}

void TWizardHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(QColor(0xc8, 0xc8, 0xc8));
    // The rule sits on the last pixel row inside the widget (height() - 1), so it marks the
    // header's bottom edge without being clipped.
    p.drawLine(0, height() - 1, width(), height() - 1);
}

// The default picture is set at construction, so the column shows a picture even if SetImage is
// never called.
TWizardRouteMap::TWizardRouteMap(QWidget *Parent) : QWidget(Parent), FImage(DefaultWizardImage())
{
    setObjectName(QStringLiteral("RouteMapSteps"));
    setFixedWidth(168);
    // Shown, but the steps cannot be clicked.
    setEnabled(false);
}

void TWizardRouteMap::SetImage(const QImage &Image)
{
    // Passing a null image hides the picture, because paintEvent skips null images.
    FImage = Image;
    update();
}

void TWizardRouteMap::SetRoute(int Count, int Current)
{
    // A Count of zero or less draws no marks. A Current outside 0..Count-1, such as the initial
    // -1, marks no step as current and leaves every mark hollow.
    FCount = Count;
    FCurrent = Current;
    update();
}

void TWizardRouteMap::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0x1f, 0x4e, 0x8c));
    g.setColorAt(1, QColor(0x0b, 0x24, 0x4a));
    p.fillRect(rect(), g);
    if (!FImage.isNull()) {
        // Only wider pictures are scaled, down to the width less a 16-pixel margin. At the fixed
        // width of 168, the 150-pixel default picture is drawn unscaled at x = (168 - 150) / 2 =
        // 9.
        const QImage img = FImage.width() > width() - 16
            ? FImage.scaledToWidth(width() - 16, Qt::SmoothTransformation)
            : FImage;
        p.drawImage(QPoint((width() - img.width()) / 2, 24), img);
    }
    if (FCount <= 0)
        return;
    // One mark per step of the route, the current one filled, from the bottom up.
    const int step = 14, r = 4;
    // The last mark always sits 24 pixels above the bottom. For example, with height 400 and 5
    // steps, top = 400 - 24 - 4 * 14 = 320, so the marks fall at 320, 334, 348, 362 and 376.
    const int top = height() - 24 - (FCount - 1) * step;
    for (int i = 0; i < FCount; ++i) {
        const QPointF c(width() / 2.0, top + i * step);
        if (i < FCount - 1) {
            p.setPen(QPen(QColor(255, 255, 255, 70), 1));
            // The connector is trimmed by the radius at both ends, so it runs from the bottom of
            // one mark to the top of the next.
            p.drawLine(c + QPointF(0, r), c + QPointF(0, step - r));
        }
        p.setPen(QPen(QColor(255, 255, 255, 200), 1));
        // Steps before the current one get a translucent fill, the current step a solid accent
        // fill, and later steps no fill at all.
        p.setBrush(i == FCurrent ? QColor(0xff, 0xc8, 0x3c) : i < FCurrent ? QColor(255, 255, 255, 160)
                                                                            : Qt::transparent);
        // The current mark is drawn with radius 5.5 instead of 4, so it stands out even in a long
        // route.
        p.drawEllipse(c, i == FCurrent ? r + 1.5 : r, i == FCurrent ? r + 1.5 : r);
    }
}

namespace {
void drawCylinder(QPainter &p, QRectF r, QColor c)
{
    // The cap ellipse is 18% of the height: a 66-pixel cylinder gets caps 11.88 pixels tall. The
    // body starts and ends half a cap inside the rectangle.
    const double e = r.height() * 0.18;
    QLinearGradient g(r.topLeft(), r.topRight());
    // The horizontal gradient, dark to light at 45% to darker, shades the body like a lit curved
    // surface.
    g.setColorAt(0, c.darker(130));
    g.setColorAt(0.45, c.lighter(135));
    g.setColorAt(1, c.darker(150));
    QPainterPath body;
    body.moveTo(r.left(), r.top() + e / 2);
    body.lineTo(r.left(), r.bottom() - e / 2);
    // arcTo takes degrees. Starting at 180 and sweeping 180 traces the lower half of the bottom
    // cap, from the left side round to the right.
    body.arcTo(QRectF(r.left(), r.bottom() - e, r.width(), e), 180, 180);
    body.lineTo(r.right(), r.top() + e / 2);
    body.closeSubpath();
    p.setPen(QPen(c.darker(200), 1.2));
    p.setBrush(g);
    p.drawPath(body);
    for (int band = 1; band < 3; ++band) {
        const double y = r.top() + e / 2 + (r.height() - e) * band / 3.0;
        p.setBrush(Qt::NoBrush);
        // drawArc takes sixteenths of a degree, hence 180 * 16. The two bands split the body's
        // straight part into thirds.
        p.drawArc(QRectF(r.left(), y - e / 2, r.width(), e), 180 * 16, 180 * 16);
    }
    p.setBrush(c.lighter(150));
    // The top cap is drawn last so that it covers the body's upper edge.
    p.drawEllipse(QRectF(r.left(), r.top(), r.width(), e));
}

void drawSheet(QPainter &p, QRectF r)
{
    QPainterPath s;
    // The folded corner is 28% of the width: 13.44 pixels on a 48-pixel sheet, cut off the top
    // right.
    const double fold = r.width() * 0.28;
    s.moveTo(r.topLeft());
    s.lineTo(r.right() - fold, r.top());
    s.lineTo(r.right(), r.top() + fold);
    s.lineTo(r.bottomRight());
    s.lineTo(r.bottomLeft());
    s.closeSubpath();
    p.setPen(QPen(QColor(0x55, 0x66, 0x77), 1.2));
    p.setBrush(QColor(0xfa, 0xfb, 0xfd));
    p.drawPath(s);
    p.setPen(QPen(QColor(0x7a, 0x9c, 0xc6), 1.4));
    for (int i = 0; i < 5; ++i) {
        // Five text lines are spread over the space below the fold. Every odd-numbered line ends 8
        // pixels sooner, giving a ragged edge.
        const double y = r.top() + fold + 6 + i * (r.height() - fold - 10) / 5.0;
        p.drawLine(QPointF(r.left() + 6, y), QPointF(r.right() - 6 - (i % 2) * 8, y));
    }
}

void drawArrow(QPainter &p, QPointF from, QPointF to)
{
    p.setPen(QPen(QColor(0xff, 0xc8, 0x3c), 5, Qt::SolidLine, Qt::RoundCap));
    // The shaft stops 8 pixels short of the tip so its round cap stays hidden under the
    // 12-pixel-long, 18-pixel-wide head.
    p.drawLine(from, to - QPointF(8, 0));
    QPolygonF head;
    head << to << to + QPointF(-12, -9) << to + QPointF(-12, 9);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xc8, 0x3c));
    p.drawPolygon(head);
}
} // namespace

QImage DefaultWizardImage()
{
    // The canvas is transparent so the route map's gradient shows around the drawing. Its top row
    // runs sheet, arrow, cylinder, and its bottom row runs cylinder, arrow, sheet.
    QImage img(150, 170, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    drawSheet(p, QRectF(8, 14, 48, 62));
    drawArrow(p, QPointF(62, 45), QPointF(100, 45));
    drawCylinder(p, QRectF(100, 12, 44, 66), QColor(0x4f, 0x9a, 0xd8));
    drawCylinder(p, QRectF(8, 96, 44, 66), QColor(0x6c, 0xb8, 0x6a));
    drawArrow(p, QPointF(58, 129), QPointF(96, 129));
    drawSheet(p, QRectF(100, 98, 44, 62));
    return img;
}
