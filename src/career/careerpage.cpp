#include "careerpage.h"

#include "profile/numbers.h"
#include "ui/workspace.h"
#include "ui_form1.h"

#include <QDir>

#include <charconv>

// The record's fields in load and save order. The renown lives in the career
// section of careers.cfg after a patrol, as "DeltaRenown" in Patrols_0.cfg
// before one; every other field in the record's patrol section.
struct RecordField {
    TextBox *Ui::Form1::*box;
    const char *key;
    double max;         // 0: not checked (the hidden wounded badge count)
    const char *prompt; // the first line of the check's message; the field's name
};
struct RecordPlace {
    QString file;
    QString section;
    QString key;
};

namespace {
const RecordField recordFields[] = {
    {&Ui::Form1::Text5, "Renown", 300000, "“声望”数据输入错误！"},
    {&Ui::Form1::Text6, "PromotionsNb", 99, "“晋升”数据输入错误！"},
    {&Ui::Form1::Text7, "NbMedalsWounded", 0, "“负伤勋章”"},
    {&Ui::Form1::Text8, "NbMedalsUboat", 99, "“U艇战斗徽章”数据输入错误！"},
    {&Ui::Form1::Text9, "NbMedalsFront", 99, "“U艇合作勋章”数据输入错误！"},
    {&Ui::Form1::Text10, "NbMedalsKnights", 99, "“骑士十字勋章”数据输入错误！"},
    {&Ui::Form1::Text11, "NbMedalsGerman", 99, "“德意志金十字勋章”数据输入错误！"},
    {&Ui::Form1::Text12, "NbMedals1stCross", 99, "“一级铁十字勋章”数据输入错误！"},
    {&Ui::Form1::Text13, "NbMedals2ndCross", 99, "“二级铁十字勋章”数据输入错误！"},
};
// The tenth field, shown in Check2 rather than a text box.
const RecordField assignQualField{nullptr, "AssignQual", 0, "“是否可以学习技能”"};
const QString stateSuffix[2] = {QStringLiteral("  任务完成后待在基地中"), QStringLiteral("  任务出发前待在基地中")};

// The field's name, as its check message quotes it.
QString fieldName(const RecordField &field)
{
    const QString prompt = QString::fromUtf8(field.prompt);
    return prompt.left(prompt.indexOf(u'”') + 1);
}
} // namespace

CareerPage::CareerPage(Ui::Form1 *ui_, Workspace &ws, QObject *parent) : QObject(parent), ui(ui_), m_ws(ws)
{
    ws.on(ui->Combo21, &DropDown::clickEvent, this, &CareerPage::Combo21_Click);
    ws.on(ui->Combo15, &DropDown::clickEvent, this, &CareerPage::Combo15_Click);
    ws.on(ui->List2, &ListBox::clickEvent, this, &CareerPage::List2_Click);
    ws.on(ui->Command4, &QPushButton::clicked, this, &CareerPage::Command4_Click);
    ws.on(ui->Command9, &QPushButton::clicked, this, &CareerPage::Command9_Click);
    ws.on(ui->Command10, &QPushButton::clicked, this, &CareerPage::Command10_Click);
}

QString CareerPage::recordSection(const QString &prefix, qint32 k)
{
    return prefix + (k <= 9 ? QStringLiteral("00") : QStringLiteral("0")) + QString::number(k);
}

int CareerPage::mode() const
{
    const int index = ui->Combo21->listIndex();
    return index == 0 || index == 1 ? index : -1;
}

QString CareerPage::careerFolder() const { return m_careersFolder + ui->Combo15->text(); }

QString CareerPage::crewFile(const QString &extension) const
{
    // Record 2 before a patrol and record 20 after one name the same file; the
    // game's own naming, kept as it is.
    return careerFolder() + QStringLiteral("/Crew_Career_") + QString::number(ui->List2->listIndex()) +
           (mode() == 1 ? QStringLiteral("0") : QString()) + extension;
}

void CareerPage::enableRecordButtons(bool enabled)
{
    for (QPushButton *button : {ui->Command4, ui->Command9, ui->Command10})
        button->setEnabled(enabled);
}

void CareerPage::Combo21_Click()
{
    ui->Combo15->setEnabled(true);
    ui->List2->clearList();
    enableRecordButtons(false);
}

void CareerPage::Combo15_Click()
{
    Patrols0File = careerFolder() + QStringLiteral("/Patrols_0.cfg");
    PatrolsFile = careerFolder() + QStringLiteral("/patrols.cfg");
    CareersFile = careerFolder() + QStringLiteral("/careers.cfg");
    ui->List2->clearList();
    enableRecordButtons(false);
    // A count that is missing or no whole number counts as none.
    PatrolCount = Numbers::parseWhole(m_ws.GetINI(QStringLiteral("init"), QStringLiteral("Patrols"), PatrolsFile))
                      .value_or(0);
    const int m = mode();
    if (m < 0)
        return;
    // Before a patrol the game keeps one record more than it has completed.
    const QString &file = m == 0 ? PatrolsFile : Patrols0File;
    const qint32 last = m == 0 ? PatrolCount - 1 : PatrolCount;
    for (qint32 k = 0; k <= last; ++k) {
        if (m_ws.GetINI(recordSection(QStringLiteral("PATROL "), k), QStringLiteral("startyear"), file).isEmpty())
            return;
        ui->List2->addEntry(QStringLiteral("完成巡逻") + QString::number(k + 1) + QStringLiteral("次") + stateSuffix[m]);
    }
}

RecordPlace CareerPage::place(const RecordField &field, int mode) const
{
    const qint32 k = ui->List2->listIndex();
    const QString patrol = recordSection(QStringLiteral("PATROL "), k);
    const bool renown = qstrcmp(field.key, "Renown") == 0;
    if (mode == 1)
        return {Patrols0File, patrol, renown ? QStringLiteral("DeltaRenown") : QString::fromLatin1(field.key)};
    if (renown)
        return {CareersFile, recordSection(QStringLiteral("CAREER "), k), QStringLiteral("Renown")};
    return {PatrolsFile, patrol, QString::fromLatin1(field.key)};
}

void CareerPage::List2_Click()
{
    enableRecordButtons(true);
    const int m = mode();
    if (m < 0)
        return;
    for (const RecordField &field : recordFields) {
        const RecordPlace at = place(field, m);
        (ui->*field.box)->setText(m_ws.GetINI(at.section, at.key, at.file));
    }
    const RecordPlace patrol = place(assignQualField, m);
    ui->Check2->setValue(m_ws.GetINI(patrol.section, patrol.key, patrol.file) == QLatin1String("No") ? 0 : 1);
}

void CareerPage::Command4_Click()
{
    for (const RecordField &field : recordFields) {
        if (field.max == 0)
            continue;
        const auto x = Numbers::parseDecimal((ui->*field.box)->text());
        if (!x || *x < 0 || *x > field.max) {
            const QString range = field.max == 99 ? QStringLiteral("请输入0-99之间的数")
                                                  : QStringLiteral("请输入0-300000之间的数");
            m_ws.MsgBox(QString::fromUtf8(field.prompt) + u'\r' + range + QStringLiteral("\r所有数据未保存！"),
                        QStringLiteral("你出错啦！"));
            return;
        }
    }
    const int m = mode();
    if (m < 0)
        return;
    // Every field or none: a value the file cannot hold stops the save before
    // the first write.
    for (const RecordField &field : recordFields) {
        const RecordPlace at = place(field, m);
        if (const auto error = m_ws.checkValue((ui->*field.box)->text(), at.file)) {
            m_ws.MsgBox(fieldName(field) + QStringLiteral("无法保存：\r") + error->reason +
                            QStringLiteral("\r所有数据未保存！"),
                        QStringLiteral("输入错误"));
            return;
        }
    }
    for (const RecordField &field : recordFields) {
        const RecordPlace at = place(field, m);
        if (!m_ws.WriteINI(at.section, at.key, (ui->*field.box)->text(), at.file))
            return;
    }
    const RecordPlace patrol = place(assignQualField, m);
    if (!m_ws.WriteINI(patrol.section, patrol.key,
                       ui->Check2->value() == 0 ? QStringLiteral("No") : QStringLiteral("YES"), patrol.file))
        return;
    m_ws.MsgBox(QStringLiteral("存档修改成功！"), QStringLiteral("恭喜"));
}

void CareerPage::Command9_Click()
{
    if (mode() >= 0) {
        const QString crew = crewFile(QStringLiteral(".cfg"));
        const QString backup = crewFile(QStringLiteral(".caa"));
        if (!m_ws.fileExists(crew)) {
            m_ws.failWith(QStringLiteral("找不到船员文件 %1").arg(QDir::toNativeSeparators(m_ws.resolvePath(crew))));
            return;
        }
        // The backup keeps the crew as it was before the first press.
        if (!m_ws.fileExists(backup)) {
            if (!m_ws.copyFile(crew, backup))
                return;
        }
        // One name, rewritten member by member: a new string for each of a
        // thousand members cost a fifth of the click.
        QString section = QStringLiteral("CREW_MEMBER_");
        const qsizetype prefix = section.size();
        for (int i = 0; i <= 999; ++i) {
            section.truncate(prefix);
            char digits[12];
            const char *end = std::to_chars(digits, digits + sizeof digits, i).ptr;
            section.append(QLatin1String(digits, end - digits));
            if (m_ws.GetINI(section, QStringLiteral("name"), crew).isEmpty()) {
                if (m_ws.GetINI(section, QStringLiteral("Type"), crew).isEmpty())
                    break;
                continue;
            }
            if (!m_ws.WriteINI(section, QStringLiteral("HitPoints"), QStringLiteral("999999"), crew))
                return;
        }
    }
    m_ws.MsgBox(QStringLiteral("船员无敌只代表累计轻微伤害不会死亡"), QStringLiteral("注意"));
}

void CareerPage::Command10_Click()
{
    if (mode() >= 0) {
        const QString crew = crewFile(QStringLiteral(".cfg"));
        const QString backup = crewFile(QStringLiteral(".caa"));
        const bool present = m_ws.fileExists(backup);
        ui->Label11->setText(present ? m_ws.fileName(backup) : QString());
        if (present) {
            // The crew file is replaced, never deleted first: a failed copy
            // must not lose the player's crew.
            if (!m_ws.copyFile(backup, crew))
                return;
        }
    }
    m_ws.MsgBox(QStringLiteral("已经恢复原始数据"), QStringLiteral("注意"));
}
