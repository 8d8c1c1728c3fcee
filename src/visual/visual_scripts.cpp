#include "visual/visual_scripts.h"

#include <QStringList>

QString EscapeForJavaScript(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8 + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\'': out += QLatin1String("\\'"); break;
        case '"': out += QLatin1String("\\\""); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1Char(' '); break;
        default: out += c;
        }
    }
    return out;
}

const QString &collapseSelectionScript()
{
    static const QString script =
        QStringLiteral("var sel = window.getSelection(); if (sel.rangeCount > 0) { var range = sel.getRangeAt(0); "
                       "range.collapse(false); sel.removeAllRanges(); sel.addRange(range); }");
    return script;
}

const QString &resetDirtyFlagScript()
{
    static const QString script = QStringLiteral("if (typeof resetDirtyFlag === 'function') resetDirtyFlag();");
    return script;
}

QString markChangedScript(const QString &script)
{
    // The observer only collects records; takeRecords() reads them synchronously once the script is done.
    return QStringLiteral("var changeObserver = new MutationObserver(function() {});"
                          "changeObserver.observe(document, {subtree: true, childList: true, attributes: true, "
                          "characterData: true});"
                          "var edit = window.__zovezurEdit;"
                          "if (edit) edit.beginCommand();"
                          "try {(function() {\n")
        + script
        + QStringLiteral("\n})();} finally {"
                         "if (edit) edit.endCommand();"
                         "if (changeObserver.takeRecords().length > 0) window.editorDirty = true;"
                         "changeObserver.disconnect();}");
}

QString withoutPageLookScript(const QString &script)
{
    return QStringLiteral("function command() {\n") + script
        + QStringLiteral(
               "\n}\nif (window.__zovezurEdit) window.__zovezurEdit.withoutPageLook(command); else command();");
}

QString listCommandScript(const QString &command)
{
    return QStringLiteral("if (window.__zovezurEdit) window.__zovezurEdit.list('%1');"
                          "else document.execCommand('%1', false, null);")
        .arg(command);
}

QString blockCommandScript(const QString &call, const QString &engineCommand)
{
    return QStringLiteral("if (window.__zovezurEdit) window.__zovezurEdit.") + call
        + QStringLiteral("; else document.execCommand('") + engineCommand + QStringLiteral("', false, null);");
}

QString toggleElementScript(const QString &tag, const QString &placeholder, const QString &styleScript)
{
    // The element taken away is the one whose shown content is what the user selected, white space aside:
    // nothing shows in it outside the selection, and nothing shows in the selection outside it. Of those
    // (nested ones with nothing around the inner one), the innermost. An element that shows more than the
    // selection (a word selected in a page's main section) stays, and the selection is wrapped instead.
    // The editable root itself is never taken away, or the page would lose its editable element.
    static const QString head = QStringLiteral(
        "var selection = window.getSelection();"
        "function isHost(e) { return e.isContentEditable && !(e.parentElement && e.parentElement.isContentEditable); }"
        "function unwrap(node) {"
        "  var parent = node.parentNode;"
        "  while (node.firstChild) parent.insertBefore(node.firstChild, node);"
        "  parent.removeChild(node);"
        "}"
        // Whether nothing shows in the range: no text but white space, no picture, rule, control or embed.
        "var shown = "
        "/^(IMG|PICTURE|VIDEO|AUDIO|IFRAME|OBJECT|EMBED|CANVAS|SVG|MATH|HR|INPUT|SELECT|TEXTAREA|BUTTON|METER|PROGRESS)"
        "$/;"
        "function blank(range) {"
        "  if (range.collapsed) return true;"
        "  var root = range.commonAncestorContainer;"
        "  var walker = document.createTreeWalker(root.nodeType === 1 ? root : root.parentNode, "
        "NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT);"
        "  for (var node = walker.currentNode; node; node = walker.nextNode()) {"
        "    if (!range.intersectsNode(node)) continue;"
        "    if (node.nodeType === 3) {"
        "      var from = node === range.startContainer ? range.startOffset : 0;"
        "      var to = node === range.endContainer ? range.endOffset : node.data.length;"
        "      if (/\\S/.test(node.data.substring(from, to))) return false;"
        "    } else if (shown.test(node.tagName.toUpperCase())) {"
        "      var whole = document.createRange(); whole.selectNode(node);"
        "      if (range.compareBoundaryPoints(Range.START_TO_START, whole) <= 0 && "
        "range.compareBoundaryPoints(Range.END_TO_END, whole) >= 0) return false;"
        "    }"
        "  }"
        "  return true;"
        "}"
        "function between(a, aOffset, b, bOffset) {"
        "  var r = document.createRange(); r.setStart(a, aOffset); r.setEnd(b, bOffset); return r;"
        "}"
        // The element's content is the selection, white space aside.
        "function holdsSelection(element, range) {"
        "  var inside = document.createRange(); inside.selectNodeContents(element);"
        "  var end = element.childNodes.length;"
        "  if (range.compareBoundaryPoints(Range.START_TO_START, inside) > 0 && !blank(between(element, 0, "
        "range.startContainer, range.startOffset))) return false;"
        "  if (range.compareBoundaryPoints(Range.END_TO_END, inside) < 0 && !blank(between(range.endContainer, "
        "range.endOffset, element, end))) return false;"
        "  if (range.compareBoundaryPoints(Range.START_TO_START, inside) < 0 && !blank(between(range.startContainer, "
        "range.startOffset, element, 0))) return false;"
        "  if (range.compareBoundaryPoints(Range.END_TO_END, inside) > 0 && !blank(between(element, end, "
        "range.endContainer, range.endOffset))) return false;"
        "  return true;"
        "}"
        "function selectedElement(range, tagName) {"
        "  var candidates = [];"
        "  function addAncestors(node) {"
        "    for (; node; node = node.parentNode) {"
        "      if (node.nodeType !== 1) continue;"
        "      if (!node.isContentEditable || isHost(node)) return;"
        "      if (node.tagName === tagName && candidates.indexOf(node) < 0) candidates.push(node);"
        "    }"
        "  }"
        "  addAncestors(range.startContainer);"
        "  addAncestors(range.endContainer);"
        "  var root = range.commonAncestorContainer;"
        "  if (root.nodeType !== 1) root = root.parentNode;"
        "  var inner = root.getElementsByTagName(tagName);"
        "  for (var i = 0; i < inner.length; ++i)"
        "    if (range.intersectsNode(inner[i]) && inner[i].isContentEditable && !isHost(inner[i]) && "
        "candidates.indexOf(inner[i]) < 0) candidates.push(inner[i]);"
        "  var found = null;"
        "  for (var k = 0; k < candidates.length; ++k)"
        "    if ((!found || found.contains(candidates[k])) && holdsSelection(candidates[k], range)) found = "
        "candidates[k];"
        "  return found;"
        "}"
        "if (selection && selection.rangeCount > 0) {"
        "  var range = selection.getRangeAt(0);"
        "  var element = selectedElement(range, '");
    QString s = head;
    s += tag.toUpper();
    s += QStringLiteral(
        "');  if (element) {    unwrap(element);  } else {    var newElement = document.createElement('");
    s += tag.toLower();
    s += QStringLiteral("');");
    s += styleScript;
    s += QStringLiteral("    if (selection.isCollapsed) {      newElement.innerHTML = '");
    s += EscapeForJavaScript(placeholder);
    s += QStringLiteral("';      range.insertNode(newElement);    } else {      try {"
                        "        newElement.appendChild(range.extractContents());"
                        "        range.insertNode(newElement);"
                        "      } catch(e) {"
                        "        console.log('Toggle element error:', e);"
                        "      }    }  }}");
    return s;
}

QString toggleSingleNodeScript(const QString &tag, const QString &command)
{
    static const QString head = QStringLiteral("var selection = window.getSelection();"
                                               "function findTarget(node, tagName) {"
                                               "  if (!node) return null;"
                                               "  if (node.nodeType !== 1) node = node.parentNode;"
                                               "  if (!node) return null;"
                                               "  if (node.tagName === tagName) return node;"
                                               "  if (node.previousSibling && node.previousSibling.nodeType === 1 && "
                                               "node.previousSibling.tagName === tagName) return node.previousSibling;"
                                               "  if (node.nextSibling && node.nextSibling.nodeType === 1 && "
                                               "node.nextSibling.tagName === tagName) return node.nextSibling;"
                                               "  return null;"
                                               "}"
                                               "if (selection && selection.rangeCount > 0) {"
                                               "  var target = findTarget(selection.anchorNode, '");
    const QString upper = tag.toUpper();
    QString s = head;
    s += upper;
    s += QStringLiteral("');  if (!target) target = findTarget(selection.focusNode, '");
    s += upper;
    // The command's value is the empty text, not null: the engine would take null for the text "null"
    // and give a new rule the id "null".
    s += QStringLiteral("');  if (target && target.parentNode) {    target.parentNode.removeChild(target);  } else {"
                        "    document.execCommand('");
    s += command;
    s += QStringLiteral("', false, '');  }}");
    return s;
}

QString toggleAlignmentScript(const QString &value)
{
    static const QStringList values = {QStringLiteral("left"), QStringLiteral("center"), QStringLiteral("right"),
                                       QStringLiteral("justify")};
    static const QStringList commands = {QStringLiteral("justifyLeft"), QStringLiteral("justifyCenter"),
                                         QStringLiteral("justifyRight"), QStringLiteral("justifyFull")};
    const QString lower = value.toLower();
    const qsizetype row = values.indexOf(lower);
    return blockCommandScript(QStringLiteral("align('%1')").arg(row >= 0 ? lower : values[0]),
                              row >= 0 ? commands[row] : commands[0]);
}

const QString &colorQueryScript()
{
    static const QString script =
        QStringLiteral("(function() {"
                       "  function hasColor(node) {"
                       "    while (node) {"
                       "      if (node.nodeType === 1) {"
                       "        var styleValue = (node.style && node.style.color) ? node.style.color : '';"
                       "        var attrValue = node.getAttribute ? (node.getAttribute('color') || '') : '';"
                       "        if (styleValue !== '' || attrValue !== '') return true;"
                       "      }"
                       "      node = node.parentNode;"
                       "    }"
                       "    return false;"
                       "  }"
                       "  var selection = window.getSelection();"
                       "  if (!selection || selection.rangeCount === 0) return 'false';"
                       "  return (hasColor(selection.anchorNode) || hasColor(selection.focusNode)) ? 'true' : 'false';"
                       "})()");
    return script;
}

const QString &colorRemovalScript()
{
    static const QString script = QStringLiteral(
        "var selection = window.getSelection();"
        "function unwrap(node) {"
        "  var parent = node.parentNode;"
        "  while (node.firstChild) parent.insertBefore(node.firstChild, node);"
        "  parent.removeChild(node);"
        "}"
        "function emptyStyle(node) {"
        "  if (!node || !node.getAttribute) return true;"
        "  var styleValue = node.getAttribute('style');"
        "  return !styleValue || styleValue.trim() === '';"
        "}"
        "function clearColor(node) {"
        "  while (node) {"
        "    if (node.nodeType === 1) {"
        "      var hasStyleColor = node.style && node.style.color;"
        "      var hasAttrColor = node.getAttribute && node.getAttribute('color');"
        "      if (hasStyleColor || hasAttrColor) {"
        "        if (node.style) node.style.removeProperty('color');"
        "        if (node.removeAttribute) {"
        "          if (emptyStyle(node)) node.removeAttribute('style');"
        "          node.removeAttribute('color');"
        "        }"
        "        if (node.tagName === 'SPAN' && (!node.attributes || node.attributes.length === 0)) unwrap(node);"
        "        if (node.tagName === 'FONT' && (!node.attributes || node.attributes.length === 0)) unwrap(node);"
        "        return true;"
        "      }"
        "    }"
        "    node = node.parentNode;"
        "  }"
        "  return false;"
        "}"
        "if (selection) {"
        "  var changed = clearColor(selection.anchorNode);"
        "  if (!changed) clearColor(selection.focusNode);"
        "}");
    return script;
}

const QString &listQueryScript()
{
    static const QString script = QStringLiteral(
        "(function() {"
        "  function findList(node) {"
        "    while (node) {"
        "      if (node.nodeType === 1 && (node.tagName === 'UL' || node.tagName === 'OL')) return "
        "node.tagName.toLowerCase();"
        "      node = node.parentNode;"
        "    }"
        "    return '';"
        "  }"
        "  var selection = window.getSelection();"
        "  if (selection && selection.rangeCount > 0) {"
        "    var result = findList(selection.anchorNode);"
        "    if (result === '') result = findList(selection.focusNode);"
        "    if (result !== '') return result;"
        "  }"
        "  if (document.queryCommandState && document.queryCommandState('insertUnorderedList')) return 'ul';"
        "  if (document.queryCommandState && document.queryCommandState('insertOrderedList')) return 'ol';"
        "  return '';"
        "})()");
    return script;
}

QString headingScript(int row)
{
    static const char *const blocks[] = {"div", "h1", "h2", "h3", "h4", "h5", "h6"};
    if (row < 1 || row > 7)
        return QString();
    return QStringLiteral("if (window.__zovezurEdit) window.__zovezurEdit.heading('%1');"
                          "else document.execCommand('formatBlock', false, '%1');")
        .arg(QLatin1String(blocks[row - 1]));
}

QString fontSizeWrapScript(const QString &size)
{
    return QStringLiteral("var selection = window.getSelection();"
                          " if (selection.rangeCount > 0 && !selection.isCollapsed) {"
                          " var range = selection.getRangeAt(0);"
                          " var span = document.createElement('span');"
                          " span.style.fontSize = '")
        + size
        + QStringLiteral("';"
                         " try { span.appendChild(range.extractContents()); range.insertNode(span); }"
                         " catch (e) { console.log('Font size error:', e); } }");
}

const QString &fontSizeClearScript()
{
    static const QString script = QStringLiteral("var selection = window.getSelection();"
                                                 " if (selection.rangeCount > 0 && !selection.isCollapsed) {"
                                                 " var range = selection.getRangeAt(0);"
                                                 " var node = range.commonAncestorContainer;"
                                                 " if (node.nodeType === 3) node = node.parentNode;"
                                                 " while (node && node.nodeName !== 'SPAN') node = node.parentNode;"
                                                 " if (node && node.style.fontSize !== '') {"
                                                 " node.style.fontSize = '';"
                                                 " if (!node.getAttribute('style')) {"
                                                 " var parent = node.parentNode;"
                                                 " while (node.firstChild) parent.insertBefore(node.firstChild, node);"
                                                 " parent.removeChild(node); } } }");
    return script;
}

QString fontFamilyName(const QString &rowText)
{
    const qsizetype open = rowText.indexOf(QLatin1Char('('));
    return open >= 1 ? rowText.left(open).trimmed() : rowText.trimmed();
}

QString fontStackFor(const QString &familyName)
{
    struct Entry {
        const char *name;
        const char *stack;
    };
    static const Entry table[] = {
        {"Arial", "Arial, Helvetica, sans-serif"},
        {"Helvetica", "Helvetica, Arial, sans-serif"},
        {"Times New Roman", "'Times New Roman', Times, serif"},
        {"Georgia", "Georgia, 'Times New Roman', serif"},
        {"Courier New", "'Courier New', Courier, monospace"},
        {"Verdana", "Verdana, Geneva, sans-serif"},
        {"Tahoma", "Tahoma, Geneva, sans-serif"},
        {"Trebuchet MS", "'Trebuchet MS', Arial, sans-serif"},
        {"Impact", "Impact, Arial Black, sans-serif"},
        {"Comic Sans MS", "'Comic Sans MS', cursive"},
        {"Lucida Console", "'Lucida Console', Monaco, monospace"},
        {"Palatino", "Palatino, 'Palatino Linotype', serif"},
    };
    for (const Entry &e : table) {
        if (familyName.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(e.stack);
    }
    return familyName + QStringLiteral(", sans-serif");
}

QString fontFamilyScript(const QString &escapedStack)
{
    QString s = QStringLiteral("var selection = window.getSelection();"
                               " if (selection.rangeCount > 0 && !selection.isCollapsed) {"
                               " var range = selection.getRangeAt(0);"
                               " var span = document.createElement('span');"
                               " span.style.fontFamily = '");
    s += escapedStack;
    s += QStringLiteral("';"
                        " try { span.appendChild(range.extractContents()); range.insertNode(span); }"
                        " catch (e) { console.log('Font family error:', e); }"
                        " } else if (selection.rangeCount > 0) {"
                        " document.execCommand('fontName', false, '");
    s += escapedStack;
    s += QStringLiteral("'); } else { document.execCommand('fontName', false, '");
    s += escapedStack;
    s += QStringLiteral("'); }");
    return s;
}

const QString &fontFamilyClearScript()
{
    static const QString script = QStringLiteral(
        "var selection = window.getSelection();"
        " function clearNearestFontFamily(node) {"
        " if (node && node.nodeType === 3) node = node.parentNode;"
        " while (node && node.nodeName !== 'SPAN') node = node.parentNode;"
        " if (node && node.style && node.style.fontFamily !== '') {"
        " node.style.fontFamily = '';"
        " if (!node.getAttribute('style')) {"
        " var parent = node.parentNode;"
        " while (node.firstChild) parent.insertBefore(node.firstChild, node);"
        " parent.removeChild(node); }"
        " return true; }"
        " return false; }"
        " if (selection.rangeCount > 0) {"
        " if (!clearNearestFontFamily(selection.anchorNode)) clearNearestFontFamily(selection.focusNode); }");
    return script;
}

QString colorText(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return QStringLiteral("#%1%2%3")
        .arg(rgb.red(), 2, 16, QLatin1Char('0'))
        .arg(rgb.green(), 2, 16, QLatin1Char('0'))
        .arg(rgb.blue(), 2, 16, QLatin1Char('0'));
}

QString textColorScript(const QString &colorText)
{
    return QStringLiteral("document.execCommand('foreColor', false, '") + colorText + QStringLiteral("');");
}

QString bodyStyleScript(const QList<std::pair<QString, QString>> &declarations)
{
    QString s;
    for (const auto &[property, value] : declarations)
        s += QStringLiteral("document.body.style.setProperty('") + EscapeForJavaScript(property)
            + QStringLiteral("', '") + EscapeForJavaScript(value) + QStringLiteral("', 'important');");
    return s;
}

const QString &backgroundClearScript()
{
    static const QString script =
        QStringLiteral("document.body.style.background = 'none';document.body.style.backgroundColor = 'transparent';");
    return script;
}

QString visualNoteText()
{
    return QStringLiteral("When in the WYSIWYG editing tab you need to use the keyboard shortcuts for Cut, Copy, "
                          "and Paste.\n\nThis is due to security restrictions in the HTML viewer.");
}
