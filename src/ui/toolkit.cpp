/*
 * Wraps Qt's widgets so that a choice by the player and a choice by code both end in clickEvent.
 * Qt signals that fire only for the player are forwarded, and the setters emit the event
 * themselves; where a Qt signal fires for both, a flag mutes it during changes by code. Handlers
 * run inside the choosing call, so a setter used in a handler can start another one.
 */
#include "toolkit.h"

#include <QMouseEvent>

DropDown::DropDown(QWidget *parent) : QComboBox(parent)
{
    setInsertPolicy(QComboBox::NoInsert);
    // activated comes only from the player, also when the same entry is picked again.
    connect(this, &QComboBox::activated, this, &DropDown::clickEvent);
    // An editable list shows the start of its text, as a name is read, not
    // the end where the cursor would leave it; not while the player types.
    connect(this, &QComboBox::currentTextChanged, this, [this] {
        if (QLineEdit *edit = lineEdit(); edit && !edit->hasFocus())
            edit->setCursorPosition(0);
    });
}

void DropDown::settle()
{
    setCurrentIndex(-1);
    if (isEditable())
        setEditText(m_designText);
}

int DropDown::listIndex() const
{
    const int index = currentIndex();
    // Qt keeps the index while the text is edited: with "IXB" chosen and "IXB2" typed,
    // currentIndex still points at "IXB".
    if (index >= 0 && isEditable() && currentText() != itemText(index))
        return -1;
    return index;
}

void DropDown::setListIndex(int index)
{
    setCurrentIndex(index);
    // Emitted even when the index was already current, so the handler can be run again for the
    // same entry.
    emit clickEvent();
}

void DropDown::setText(const QString &text)
{
    if (isEditable()) {
        setEditText(text);
        return;
    }
    // A match runs the handler; a text without a match clears the choice silently.
    const int index = findText(text, Qt::MatchExactly);
    if (index >= 0)
        setListIndex(index);
    else
        setCurrentIndex(-1);
}

void DropDown::clearList() { clear(); }

void DropDown::showText(const QString &text)
{
    setCurrentIndex(findText(text, Qt::MatchExactly));
    if (isEditable())
        setEditText(text);
}

void DropDown::addEntry(const QString &text)
{
    // QComboBox chooses the first entry added to an empty list; a list here
    // has no choice until somebody makes one.
    const int before = currentIndex();
    const QString shown = currentText();
    addItem(text);
    if (before < 0 && currentIndex() >= 0) {
        setCurrentIndex(-1);
        if (isEditable())
            setEditText(shown);
    }
}

ListBox::ListBox(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_inCode && row >= 0)
            emit clickEvent();
    });
}

void ListBox::setListIndex(int index)
{
    // currentRowChanged fires for code as well; muting it leaves exactly one event, sent below
    // even when the row stays the same.
    m_inCode = true;
    setCurrentRow(index);
    m_inCode = false;
    emit clickEvent();
}

void ListBox::clearList()
{
    m_inCode = true;
    clear();
    m_inCode = false;
}

void ListBox::addEntry(const QString &text)
{
    m_inCode = true;
    addItem(text);
    m_inCode = false;
}

CheckBox::CheckBox(QWidget *parent) : QCheckBox(parent)
{
    connect(this, &QAbstractButton::clicked, this, &CheckBox::clickEvent);
}

void CheckBox::setValue(int value)
{
    const bool checked = value != 0;
    // Any value but 0 means checked, so 2 on a checked box changes nothing and emits nothing.
    if (checked == isChecked())
        return;
    setChecked(checked);
    emit clickEvent();
}

TextBox::TextBox(QWidget *parent) : QLineEdit(parent) {}

void TextBox::mousePressEvent(QMouseEvent *event)
{
    // The base class goes first, so the cursor is already placed when the handler runs.
    QLineEdit::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        emit clickEvent();
}

namespace Toolkit {
void settle(QWidget *root)
{
    // Searches all levels below root, but not root itself.
    for (DropDown *list : root->findChildren<DropDown *>())
        list->settle();
}
} // namespace Toolkit
