#pragma once

#include "dialogs/input/input_dialog.h"

#include <QMetaType>
#include <QString>
#include <optional>

class QComboBox;

// What the list dialog answers when confirmed: the list code of the chosen row, "ul", "ol" or "remove".
struct ListResult {
    QString code;
};

// The list dialog asks nothing of its caller: every use starts on its first row.
struct ListRequest {
    using Result = ListResult;
    static constexpr const char *kind = "list";
};

Q_DECLARE_METATYPE(ListRequest)
Q_DECLARE_METATYPE(ListResult)

// The list-type dialog: "Choose Type:", a popup of list kinds, OK and Cancel.
class winListDialog : public winAnswerDialog {
    Q_OBJECT
public:
    explicit winListDialog(QWidget *parent = nullptr);

    // Asks what a list command does: "ul", "ol", "remove", or the empty text when cancelled.
    static QString GetInput();

    // Shows the dialog modally; nothing when cancelled. Registered with Prompts at start-up.
    static std::optional<ListResult> run(const ListRequest &request);

    QLabel *lblPrompt() const { return m_prompt; }
    CustomButton *btnOK() const { return m_ok; }
    CustomButton *btnCancel() const { return m_cancel; }
    QComboBox *popListType() const { return m_listType; }

protected:
    void Event_Opening() override;

private:
    void createControls();
    void btnOK_Pressed();

    QLabel *m_prompt;
    CustomButton *m_ok;
    CustomButton *m_cancel;
    QComboBox *m_listType;
};
