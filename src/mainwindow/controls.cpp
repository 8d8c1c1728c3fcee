#include "mainwindow/controls.h"

#include "app/win_main.h"
#include "mainwindow/anchoring.h"
#include "mainwindow/control_table.h"
#include "mainwindow/pictures.h"
#include "platform/custom_button.h"
#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "platform/web_view.h"
#include "visual/temp_pages.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QPointer>
#include <QProxyStyle>
#include <QStackedWidget>
#include <QStyleOptionComboBox>
#include <QWheelEvent>

namespace {

// The window's content area at its design size, which is also its smallest size.
constexpr QSize kDesignSize(1120, 600);

// Where a container's children go: the widget, and its top left corner in window coordinates.
struct Container {
    QWidget *widget = nullptr;
    QPoint origin;
};

// The toolbar popups are narrow for their 14-pixel captions ("Heading" in 82 pixels): a slimmer arrow
// button leaves their title rows room to show whole.
class ToolbarPopupStyle : public QProxyStyle {
public:
    QRect subControlRect(ComplexControl cc, const QStyleOptionComplex *opt, SubControl sc,
                         const QWidget *widget) const override
    {
        if (cc != CC_ComboBox)
            return QProxyStyle::subControlRect(cc, opt, sc, widget);
        constexpr int arrowWidth = 16;
        const QRect r = opt->rect;
        switch (sc) {
        case SC_ComboBoxArrow:
            return visualRect(opt->direction, r, QRect(r.right() - arrowWidth + 1, r.top(), arrowWidth, r.height()));
        case SC_ComboBoxEditField:
            return visualRect(opt->direction, r,
                              QRect(r.left() + 3, r.top() + 2, r.width() - arrowWidth - 4, r.height() - 4));
        default: return QProxyStyle::subControlRect(cc, opt, sc, widget);
        }
    }
};

// A toolbar popup is a command menu: it acts only on a row the user chose from its open list. The wheel
// would step it through its rows and run each one's command, so the wheel passes it by.
class ToolbarPopup : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void wheelEvent(QWheelEvent *event) override { event->ignore(); }
};

QStyle *toolbarPopupStyle()
{
    static QPointer<ToolbarPopupStyle> style;
    if (!style) {
        style = new ToolbarPopupStyle();
        style->setParent(qApp);
    }
    return style;
}

QFont controlFont(const ControlFont &f)
{
    QFont font = QLatin1String(f.family) == QLatin1String("System") ? QApplication::font()
                                                                    : QFont(QString::fromLatin1(f.family));
    font.setPixelSize(f.size);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    return font;
}

void enableBoundButtons(winMain &w)
{
    for (const ControlEntry &e : mainWindowControls()) {
        if (e.kind != ControlKind::Button)
            continue;
        const QString name = QString::fromLatin1(e.name);
        if (QWidget *button = w.control(name))
            button->setEnabled(w.hasHandler(name + QStringLiteral("_Pressed")));
    }
}

class ControlBuilder {
public:
    explicit ControlBuilder(winMain &w) : m_w(w) {}

    void build()
    {
        auto *central = new QWidget(&m_w);
        central->setObjectName(QStringLiteral("centralWidget"));
        central->setMinimumSize(kDesignSize);
        Anchoring::of(central, kDesignSize);
        m_w.setCentralWidget(central);
        m_window = Container{central, QPoint(0, 0)};

        for (const ControlEntry &entry : mainWindowControls())
            create(entry);

        // A toolbar button does nothing until its handler is bound, and shows it, as a menu item does.
        enableBoundButtons(m_w);
        winMain *w = &m_w;
        QObject::connect(w, &winMain::handlersChanged, w, [w] { enableBoundButtons(*w); });

        // The window is laid out for its content area: the menu bar lies above it, so the window's
        // smallest size is the content's plus the menu bar's, kept by the window's layout.
        m_w.setMinimumSize(0, 0);
        m_w.resize(m_w.minimumSizeHint());
    }

private:
    Container containerOf(const ControlEntry &e) const
    {
        if (!e.parent)
            return m_window;
        const QString parent = QString::fromLatin1(e.parent);
        if (parent == QLatin1String("PagePanel1"))
            return m_pages.value(e.page);
        return m_groups.value(parent);
    }

    // Puts the control into its container at its window-coordinate bounds and registers it by name.
    void place(QWidget *widget, const ControlEntry &e, const Container &c)
    {
        widget->setObjectName(QString::fromLatin1(e.name));
        m_w.addControl(widget);
        // Every container got its anchoring, with its design size, when it was created.
        Anchoring::of(c.widget, QSize())->place(widget, e.bounds.translated(-c.origin), e.locks);
        widget->setToolTip(QString::fromUtf8(e.tooltip));
    }

    void create(const ControlEntry &e)
    {
        const Container c = containerOf(e);
        Q_ASSERT(c.widget);
        const QString name = QString::fromLatin1(e.name);
        winMain *w = &m_w;

        switch (e.kind) {
        case ControlKind::TabBar: {
            auto *tabs = new TabBar(c.widget);
            tabs->setInitialValue(tabPaneInitialValue());
            tabs->setSelectedIndex(0);
            place(tabs, e, c);
            QObject::connect(tabs, &TabBar::opening, w, [w] { w->invokeHandler(QStringLiteral("tabPane_Opening")); });
            QObject::connect(tabs, &TabBar::selectionChanged, w,
                             [w](int) { w->invokeHandler(QStringLiteral("tabPane_SelectionChanged")); });
            break;
        }
        case ControlKind::PagePanel: {
            auto *panel = new QStackedWidget(c.widget);
            for (int page = 1; page <= 3; ++page) {
                auto *pageWidget = new QWidget(panel);
                pageWidget->setObjectName(QStringLiteral("PagePanel1_page%1").arg(page));
                Anchoring::of(pageWidget, e.bounds.size());
                panel->addWidget(pageWidget);
                m_pages.insert(page, Container{pageWidget, e.bounds.topLeft()});
            }
            panel->setCurrentIndex(0);
            place(panel, e, c);
            break;
        }
        case ControlKind::GroupBox: {
            auto *group = new QGroupBox(QString::fromUtf8(e.caption), c.widget);
            group->setFont(controlFont(e.font));
            Anchoring::of(group, e.bounds.size());
            place(group, e, c);
            m_groups.insert(name, Container{group, e.bounds.topLeft()});
            break;
        }
        case ControlKind::Popup: {
            auto *popup = new ToolbarPopup(c.widget);
            popup->setFocusPolicy(Qt::NoFocus);
            popup->setStyle(toolbarPopupStyle());
            popup->setFont(controlFont(e.font));
            popup->addItems(popupRows(e.rows));
            popup->setMaxVisibleItems(popup->count());
            popup->setCurrentIndex(0);
            place(popup, e, c);
            // A choice from the open list, not a change of the shown row: the handler's own reset to the
            // title row runs nothing.
            QObject::connect(popup, &QComboBox::activated, w,
                             [w, name](int row) { w->invokeHandler(name + QStringLiteral("_SelectionChanged"), row); });
            break;
        }
        case ControlKind::Button: {
            auto *button = new CustomButton(c.widget);
            if (e.picture)
                button->setPicture(toolbarPicture(QString::fromLatin1(e.picture)));
            button->setText(QString::fromUtf8(e.caption));
            button->setFont(controlFont(e.font));
            CustomButton::Colors colors = toolbarButtonColors(e.colours);
            if (e.splitLine.isValid())
                colors.splitLine = e.splitLine;
            applyProgramButtonStyle(*button, colors);
            place(button, e, c);
            QObject::connect(button, &QPushButton::clicked, w,
                             [w, name] { w->invokeHandler(name + QStringLiteral("_Pressed")); });
            break;
        }
        case ControlKind::SourceEditor: {
            auto *editor = new SourceEditor(c.widget);
            editor->setFrameShape(QFrame::NoFrame);
            editor->setShowInfoBar(true);
            // Not a tab stop: focus navigation passes the editor by; a click or the program still focus it.
            editor->setFocusPolicy(Qt::ClickFocus);
            place(editor, e, c);
            break;
        }
        case ControlKind::WebView: {
            auto *view = new WebView(c.widget);
            // The visual view is an editor: it runs none of the document's scripts.
            if (name == QLatin1String("HTMLViewerWYSIWYG"))
                view->setRole(WebView::Role::Editor);
            // A page too large to load directly is written under the view's temporary page names, so
            // the clean-up of the document's folder removes it too.
            view->setLargeTextFilePrefix(TempPage::prefix(
                name == QLatin1String("HTMLViewerWYSIWYG") ? TempPage::Kind::Visual : TempPage::Kind::Preview));
            place(view, e, c);
            break;
        }
        }
    }

    winMain &m_w;
    Container m_window;
    QHash<int, Container> m_pages;
    QHash<QString, Container> m_groups;
};

void setAnchoredHeight(QWidget *widget, int height)
{
    if (!widget)
        return;
    if (Anchoring *anchoring = Anchoring::forChild(widget))
        anchoring->setHeight(widget, height);
    else
        widget->resize(widget->width(), height);
}

} // namespace

void createControls(winMain &w)
{
    ControlBuilder(w).build();
}

void applyOpeningViewHeights(winMain &w)
{
    setAnchoredHeight(w.control(QStringLiteral("ScintillaControlMBS1")), 443);
    setAnchoredHeight(w.control(QStringLiteral("HTMLViewerWYSIWYG")), 443);
    setAnchoredHeight(w.control(QStringLiteral("HTMLViewer1")), 570);
}
