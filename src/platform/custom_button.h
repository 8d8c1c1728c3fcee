#pragma once

#include <QColor>
#include <QPixmap>
#include <QPushButton>

// The rounded push button of the toolbars and dialogs. Its face, border, text and focus colours are set
// per button, not taken from the system's theme. By default it never takes the keyboard focus, neither by
// a click nor by the Tab key, so the editor or page that holds the focus keeps its caret and selection
// while a toolbar button's command runs; a dialog's buttons are made Tab stops (dialog_controls.h) and
// show a focus ring while they hold the focus. A click raises QPushButton::clicked (the button's Pressed
// event).
class CustomButton : public QPushButton {
    Q_OBJECT
public:
    // One appearance's colours.
    struct Colors {
        QColor button = QColor(0xE1, 0xE1, 0xE1);      // face
        QColor buttonDown = QColor(0xCC, 0xCC, 0xCC);  // face while pressed
        QColor buttonHover = QColor(0xE5, 0xF1, 0xFB); // face under the mouse, when hoverColor is on
        QColor text = QColor(0, 0, 0);
        QColor border = QColor(0xAD, 0xAD, 0xAD);
        QColor splitLine = QColor(0xAD, 0xAD, 0xAD); // the divider of a split button
        QColor focus = QColor(0x00, 0x78, 0xD7);
        bool useSystemFocusColor = true;
        QColor disabledButton = QColor(0xB0, 0xB0, 0xB0);
        QColor disabledText = QColor(0xE0, 0xE0, 0xE0);
        QColor disabledBorder = QColor(0, 0, 0);
        bool operator==(const Colors &) const = default;
    };

    explicit CustomButton(QWidget *parent = nullptr);

    const Colors &colors() const { return m_light; }
    void setColors(const Colors &colors);
    // The dark appearance's colours; used only while separateDarkModeStyle is on and the system is dark.
    const Colors &darkModeColors() const { return m_dark; }
    void setDarkModeColors(const Colors &colors);
    bool separateDarkModeStyle() const { return m_separateDarkModeStyle; }
    void setSeparateDarkModeStyle(bool on);

    bool hasBorder() const { return m_hasBorder; }
    void setHasBorder(bool on);
    // Whether the face takes the hover colour under the mouse.
    bool hasHoverColor() const { return m_hasHoverColor; }
    void setHasHoverColor(bool on);
    // The size of the corner arc in pixels (its diameter).
    double arcSize() const { return m_arcSize; }
    void setArcSize(double size);

    // The picture shown on the face, at its own size, centred (beside the caption when there is one).
    // A null picture shows none.
    const QPixmap &picture() const { return m_picture; }
    void setPicture(const QPixmap &picture);

    // The colours in use for the current appearance.
    const Colors &activeColors() const;
    // The face colour for the button's current state (disabled, pressed, hovered or idle).
    QColor currentFaceColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Colors m_light;
    Colors m_dark;
    bool m_separateDarkModeStyle = false;
    bool m_hasBorder = true;
    bool m_hasHoverColor = false;
    double m_arcSize = 8.0;
    QPixmap m_picture;
};
