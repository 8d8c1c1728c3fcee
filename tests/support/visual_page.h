#pragma once

// Shared by the visual view's web tests: a main window whose visual view holds a small page, or a saved
// page shown on the WYSIWYG tab, with script helpers that place the selection and read the markup back.

#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "platform/web_view.h"
#include "support/window_fixture.h"
#include "visual/editable_page.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace visualtest {

// Selection helpers, defined in every evaluated script:
//   select(css, text)                  selects the first occurrence of text under the element css
//   caret(css, text, offset)           a caret offset characters into that occurrence
//   extent(css1, text1, o1, css2, text2, o2)   a selection from one point to another (may run backwards)
//   at(css, childIndex)                a caret between the children of the element css
//   none()                             no selection range at all
inline const QString &selectionHelpers()
{
    static const QString js = QStringLiteral(R"JS(
function textPoint(css, needle, offset) {
  var root = document.querySelector(css);
  if (!root) throw new Error('no element ' + css);
  var walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  var node;
  while ((node = walker.nextNode())) {
    var i = node.data.indexOf(needle);
    if (i >= 0) return [node, i + offset];
  }
  throw new Error('no text ' + needle + ' in ' + css);
}
function select(css, needle) {
  var p = textPoint(css, needle, 0);
  window.getSelection().setBaseAndExtent(p[0], p[1], p[0], p[1] + needle.length);
}
function caret(css, needle, offset) {
  var p = textPoint(css, needle, offset);
  window.getSelection().setBaseAndExtent(p[0], p[1], p[0], p[1]);
}
function extent(css1, needle1, o1, css2, needle2, o2) {
  var a = textPoint(css1, needle1, o1), f = textPoint(css2, needle2, o2);
  window.getSelection().setBaseAndExtent(a[0], a[1], f[0], f[1]);
}
function at(css, index) {
  var e = document.querySelector(css);
  window.getSelection().setBaseAndExtent(e, index, e, index);
}
function none() { window.getSelection().removeAllRanges(); }
)JS");
    return js;
}

class VisualPageTest : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        w = &openWindow();
        view = w->HTMLViewerWYSIWYG();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->waitForLoad(120000));
    }

    // Loads a document text into the visual view as its editable page (without writing a file).
    void loadDocument(const QString &documentText)
    {
        view->loadText(makeEditablePageText(documentText));
        ASSERT_TRUE(view->waitForLoad(120000));
        ASSERT_EQ(eval(QStringLiteral("return String(window.editorDirty);")), QStringLiteral("false"));
    }
    // A document whose body holds bodyMarkup.
    void loadBody(const QString &bodyMarkup)
    {
        loadDocument(QStringLiteral("<!DOCTYPE html><html><head><title>t</title></head><body>") + bodyMarkup
                     + QStringLiteral("</body></html>"));
    }

    // Evaluates a script body (with the selection helpers) and answers its text; fails the test on no answer.
    QString eval(const QString &body)
    {
        const ScriptReply r = view->evaluate(selectionHelpers() + body, 120000);
        EXPECT_TRUE(r.answered()) << r.text.toStdString() << " for " << body.toStdString();
        return r.text;
    }
    // Places the selection with a helper call such as "select('#p', 'world')".
    void place(const QString &selectionCall)
    {
        if (!selectionCall.isEmpty())
            eval(selectionCall + QStringLiteral(";"));
    }
    QString bodyMarkup() { return eval(QStringLiteral("return document.body.innerHTML;")); }
    QString selectedText() { return eval(QStringLiteral("return window.getSelection().toString();")); }
    bool collapsed()
    {
        return eval(QStringLiteral("return String(window.getSelection().isCollapsed);")) == QLatin1String("true");
    }
    bool dirty() { return eval(QStringLiteral("return String(window.editorDirty);")) == QLatin1String("true"); }
    void clearDirty() { eval(QStringLiteral("window.editorDirty = false; return '';")); }
    bool viewHasFocus() const
    {
        QWidget *f = w->focusWidget();
        return f && (f == view || view->isAncestorOf(f) || f == view->focusProxy());
    }

    // A popup of the visual toolbar; it must hold the rows the test expects.
    QComboBox *ensurePopup(const QString &name, const QStringList &rows)
    {
        auto *box = w->controlAs<QComboBox>(name);
        EXPECT_NE(box, nullptr) << name.toStdString();
        if (!box)
            return nullptr;
        QStringList shown;
        for (int i = 0; i < box->count(); ++i)
            shown << box->itemText(i);
        EXPECT_EQ(shown, rows) << name.toStdString();
        return box;
    }

    winMain *w = nullptr;
    WebView *view = nullptr;
};

// A main window on a saved page (openPage), shown on the WYSIWYG tab as the loaded document (showVisual),
// its saved source read back whole.
class SavedPageTest : public testsupport::WindowTest {
protected:
    void openPage(const QString &text, const QString &name = QStringLiteral("page.html"))
    {
        w = &openSavedWindow(text, name);
        view = w->HTMLViewerWYSIWYG();
        ASSERT_NE(view, nullptr);
    }
    QString source() const { return w->ScintillaControlMBS1()->documentText(); }
    // Evaluates a script body (with the selection helpers) and answers its text; fails the test on no answer.
    QString eval(const QString &body)
    {
        const ScriptReply r = view->evaluate(selectionHelpers() + body, 120000);
        EXPECT_TRUE(r.answered()) << r.text.toStdString() << " for " << body.toStdString();
        return r.text;
    }
    QString body() { return eval(QStringLiteral("return document.body.innerHTML;")); }
    // Sends one key to the page, once it has the focus (a page just loaded may not have it yet).
    void key(int k, Qt::KeyboardModifiers modifiers, const QString &text = QString())
    {
        view->setFocus();
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return eval(QStringLiteral("return String(document.hasFocus());")) == QLatin1String("true"); },
            20000));
        // A selection a script placed while the page had no focus yet (a page just loaded, whose focus came
        // after the script) leaves its editing host without the focus, as no click would: the engine's
        // editing keys (Backspace, Delete, and sometimes typing) then do nothing. The host takes it as a click
        // there gives it, the selection kept. A page that has an element with the focus is left as it is.
        ASSERT_EQ(
            eval(QStringLiteral(
                "var s = window.getSelection();"
                "if (!s.rangeCount || document.querySelector(':focus')) return 'kept';"
                "var host = null;"
                "for (var e = s.anchorNode; e; e = e.parentNode) if (e.nodeType === 1 && e.isContentEditable) host = e;"
                "if (!host) return 'kept';"
                "var at = [s.anchorNode, s.anchorOffset, s.focusNode, s.focusOffset];"
                "host.focus({ preventScroll: true });"
                "s.setBaseAndExtent(at[0], at[1], at[2], at[3]);"
                "return host.matches(':focus') ? 'kept' : 'no focus';")),
            QStringLiteral("kept"));
        QWidget *target = view->focusProxy() ? view->focusProxy() : view;
        QKeyEvent press(QEvent::KeyPress, k, modifiers, text);
        QKeyEvent release(QEvent::KeyRelease, k, modifiers, text);
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    }
    // Opens text as openPage does, unless the page opened last by this was the one of that key (a page
    // several cases share is opened once).
    void openPageOnce(const QString &key, const QString &text, const QString &name = QStringLiteral("page.html"))
    {
        if (key == openedKey)
            return;
        openPage(text, name);
        openedKey = key;
    }
    // Shows text on the WYSIWYG tab, as the loaded document.
    void showVisual(const QString &text)
    {
        w->tabPane()->setSelectedIndex(0);
        w->ScintillaControlMBS1()->loadDocumentText(text);
        w->tabPane()->setSelectedIndex(1);
        ASSERT_EQ(w->tabPane()->SelectedIndex(), 1);
        ASSERT_TRUE(view->waitForLoad());
    }

    winMain *w = nullptr;
    WebView *view = nullptr;

private:
    QString openedKey;
};

} // namespace visualtest
