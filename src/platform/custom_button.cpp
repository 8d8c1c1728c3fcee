/*
 * Paints a push button from its own colours and derives its size hint from the caption and
 * picture. The setters store a value and ask for a repaint; paintEvent then draws the face,
 * border, focus ring, picture and caption in that order, so later layers lie on top. The colour
 * set and the face colour are worked out afresh at each paint, so no copy of the enabled, pressed
 * or hover state is kept.
 */
#include "platform/custom_button.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

CustomButton::CustomButton(QWidget *parent) : QPushButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // Inside a QDialog a push button is auto-default unless told otherwise, and Enter could then
    // press it.
    setAutoDefault(false);
    setDefault(false);
    // Qt then repaints the button as the mouse enters and leaves, which the hover colour relies
    // on.
    setAttribute(Qt::WA_Hover);
}

void CustomButton::setColors(const Colors &colors)
{
    m_light = colors;
    update();
}

void CustomButton::setDarkModeColors(const Colors &colors)
{
    m_dark = colors;
    update();
}

void CustomButton::setSeparateDarkModeStyle(bool on)
{
    m_separateDarkModeStyle = on;
    update();
}

void CustomButton::setHasBorder(bool on)
{
    m_hasBorder = on;
    update();
}

void CustomButton::setHasHoverColor(bool on)
{
    m_hasHoverColor = on;
    update();
}

void CustomButton::setArcSize(double size)
{
    m_arcSize = size;
    update();
}

void CustomButton::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    // The size hint depends on the picture, so the layout must ask for it again.
    updateGeometry();
    update();
}

const CustomButton::Colors &CustomButton::activeColors() const
{
    // The system's appearance is dark when its window colour is.
    if (m_separateDarkModeStyle && QGuiApplication::palette().color(QPalette::Window).lightness() < 128)
        return m_dark;
    return m_light;
}

QColor CustomButton::currentFaceColor() const
{
    const Colors &c = activeColors();
    // The first match wins: a disabled button shows no hover, and a pressed one keeps its pressed
    // face under the mouse.
    if (!isEnabled())
        return c.disabledButton;
    if (isDown())
        return c.buttonDown;
    if (m_hasHoverColor && underMouse())
        return c.buttonHover;
    return c.button;
}

QSize CustomButton::sizeHint() const
{
    const QFontMetrics fm(font());
    int w = fm.horizontalAdvance(text()) + 16;
    int h = fm.height() + 10;
    if (!m_picture.isNull()) {
        // A 32 by 32 pixmap with a device pixel ratio of 2 counts as 16 by 16 here.
        const QSize ps = m_picture.deviceIndependentSize().toSize();
        w += ps.width() + (text().isEmpty() ? 0 : 4);
        h = qMax(h, ps.height() + 6);
    }
    return QSize(w, h);
}

QSize CustomButton::minimumSizeHint() const
{
    return QSize(8, 8);
}

void CustomButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Colors &c = activeColors();

    // The half-pixel inset puts the 1-pixel border on pixel centres, so its straight edges stay
    // sharp and inside the widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = qMax(0.0, m_arcSize / 2.0);
    QPainterPath path;
    path.addRoundedRect(frame, radius, radius);
    p.fillPath(path, currentFaceColor());
    if (m_hasBorder) {
        p.setPen(QPen(isEnabled() ? c.border : c.disabledBorder, 1.0));
        p.drawPath(path);
    }
    // A button that holds the keyboard focus (a dialog's, reached with Tab) shows a ring inside its border.
    if (hasFocus()) {
        const QColor ring = c.useSystemFocusColor ? palette().color(QPalette::Highlight) : c.focus;
        QPainterPath inner;
        inner.addRoundedRect(frame.adjusted(2, 2, -2, -2), qMax(0.0, radius - 2), qMax(0.0, radius - 2));
        p.setPen(QPen(ring, 2.0));
        p.drawPath(inner);
    }

    // A pressed button shows its face one pixel lower and to the right.
    QRect content = rect().adjusted(2, 2, -2, -2);
    if (isDown())
        content.translate(1, 1);

    const QString caption = text();
    const QSize pictureSize = m_picture.isNull() ? QSize() : m_picture.deviceIndependentSize().toSize();
    const QFontMetrics fm(font());
    const int textWidth = caption.isEmpty() ? 0 : fm.horizontalAdvance(caption);
    const int gap = (!m_picture.isNull() && !caption.isEmpty()) ? 4 : 0;
    const int total = pictureSize.width() + gap + textWidth;
    // In a button 100 wide, a 16-pixel picture and a 40-pixel caption give a total of 60 and x = 2
    // + 18 = 20; the caption then starts at 40.
    int x = content.left() + (content.width() - total) / 2;

    if (!m_picture.isNull()) {
        const int y = content.top() + (content.height() - pictureSize.height()) / 2;
        if (!isEnabled())
            p.setOpacity(0.4);
        p.drawPixmap(QRect(QPoint(x, y), pictureSize), m_picture);
        p.setOpacity(1.0);
        x += pictureSize.width() + gap;
    }
    if (!caption.isEmpty()) {
        p.setFont(font());
        p.setPen(isEnabled() ? c.text : c.disabledText);
        // QRect::right() is the last pixel inside, hence the + 1.
        const QRect textRect(x, content.top(), qMax(textWidth, content.right() - x + 1), content.height());
        p.drawText(m_picture.isNull() ? content : textRect,
                   (m_picture.isNull() ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine,
                   caption);
    }
}
