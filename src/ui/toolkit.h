#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

// The controls that handlers work with. They give Qt's widgets one event model:
// clickEvent() is emitted when the player chooses an entry (also the one
// already chosen) and when code chooses one, before the choosing call returns;
// emptying a list or adding entries emits nothing and leaves nothing chosen.

// A drop-down list, pick-only or editable.
class DropDown : public QComboBox {
    Q_OBJECT
    // The text an editable list shows before any choice.
    Q_PROPERTY(QString designText READ designText WRITE setDesignText)
public:
    explicit DropDown(QWidget *parent = nullptr);

    // Puts the control in its design state: nothing chosen and, for an
    // editable list, the text given in the form as "designText".
    void settle();
    QString designText() const { return m_designText; }
    void setDesignText(const QString &text) { m_designText = text; }

    // The chosen entry; none (-1) on an editable list whose text the player
    // has changed since, as typed text chooses nothing.
    int listIndex() const;
    void setListIndex(int index);
    // The chosen entry's text, or an editable list's edit text.
    QString text() const { return currentText(); }
    // An editable list only shows the text. A pick-only list chooses the
    // entry with that text, or none when no entry has it.
    void setText(const QString &text);
    void clearList();
    void addEntry(const QString &text);
    // Shows a value without choosing: the entry with that text (none when
    // no entry has it), or an editable list's text. No handler runs; for
    // showing what a file holds after it changed.
    void showText(const QString &text);

signals:
    void clickEvent();

private:
    QString m_designText;
};

class ListBox : public QListWidget {
    Q_OBJECT
public:
    explicit ListBox(QWidget *parent = nullptr);

    int listIndex() const { return currentRow(); }
    void setListIndex(int index);
    void clearList();
    void addEntry(const QString &text);

signals:
    void clickEvent();

private:
    bool m_inCode = false;
};

class CheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit CheckBox(QWidget *parent = nullptr);

    // 0 cleared, 1 checked.
    int value() const { return isChecked() ? 1 : 0; }
    // Emits clickEvent() only when the state changes.
    void setValue(int value);

signals:
    void clickEvent();
};

class TextBox : public QLineEdit {
    Q_OBJECT
public:
    explicit TextBox(QWidget *parent = nullptr);

signals:
    void clickEvent();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

namespace Toolkit {
// Puts every drop-down below `root` in its design state.
void settle(QWidget *root);
} // namespace Toolkit
