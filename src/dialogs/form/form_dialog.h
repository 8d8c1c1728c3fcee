#pragma once

#include "dialogs/form/form_markup.h"

#include <QDialog>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <optional>

class CustomButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

// The form dialog asks nothing of its caller: every use opens with its design settings.
struct FormRequest {
    using Result = FormResult;
    static constexpr const char *kind = "form";
};

Q_DECLARE_METATYPE(FormRequest)
Q_DECLARE_METATYPE(FormResult)

// The modal "Insert Form" dialog: the form's action address, method, autocomplete setting, encoding type,
// the no-validation flag and the kinds of form elements to generate.
class winFormDialog : public QDialog {
    Q_OBJECT
public:
    explicit winFormDialog(QWidget *parent = nullptr);

    // Shows the dialog (through Prompts) and answers its result; Cancel, Escape and the close box answer
    // nothing.
    static std::optional<FormResult> GetFormInfo();

    // Shows the dialog modally; nothing when cancelled. Registered with Prompts at start-up.
    static std::optional<FormResult> run(const FormRequest &request);

    // The kind name of a row of the element list; any index outside the list gives "text".
    static QString GetElementTypeFromIndex(qint64 index);

    // The results, as the OK button stored them (their initial values until then).
    QString ResultAction;
    QString ResultAutocomplete;
    QStringList ResultElements;
    QString ResultEnctype;
    QString ResultMethod;
    bool ResultNoValidate = false;
    bool WasCancelled = true;

    QLabel *lblAction() const { return m_lblAction; }
    QLineEdit *txtAction() const { return m_txtAction; }
    QLabel *lblMethod() const { return m_lblMethod; }
    QComboBox *popMethod() const { return m_popMethod; }
    QCheckBox *chkNoValidate() const { return m_chkNoValidate; }
    QLabel *lblAutocomplete() const { return m_lblAutocomplete; }
    QComboBox *popAutocomplete() const { return m_popAutocomplete; }
    QLabel *lblEnctype() const { return m_lblEnctype; }
    QComboBox *popEnctype() const { return m_popEnctype; }
    QLabel *lblElements() const { return m_lblElements; }
    QListWidget *lstElements() const { return m_lstElements; }
    CustomButton *btnOK() const { return m_btnOK; }
    CustomButton *btnCancel() const { return m_btnCancel; }

    void btnOK_Pressed();
    void btnCancel_Pressed();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void createControls();
    void Event_Opening();

    bool m_opened = false;
    QLabel *m_lblAction;
    QLineEdit *m_txtAction;
    QLabel *m_lblMethod;
    QComboBox *m_popMethod;
    QCheckBox *m_chkNoValidate;
    QLabel *m_lblAutocomplete;
    QComboBox *m_popAutocomplete;
    QLabel *m_lblEnctype;
    QComboBox *m_popEnctype;
    QLabel *m_lblElements;
    QListWidget *m_lstElements;
    CustomButton *m_btnOK;
    CustomButton *m_btnCancel;
};
