/*
 * Narrows the choice to one patrol record of one career in three steps: the save state gives the
 * mode, the career gives the folder, and the row of the patrol list gives the record's index. Each
 * wider choice empties the patrol list and disables the record buttons, and a click on a row
 * enables them. One table pairs text boxes with record members, and showing, checking and
 * collecting the record all walk it. A stamp of the record's files is kept when it is shown and
 * compared before a save, so that another program's change is noticed.
 */
#include "careerpage.h"
#include "actions/told.h"

#include "profile/numbers.h"
#include "actions/career.h"
#include "host/documents.h"
#include "host/settings.h"
#include "storage/gamepaths.h"
#include "ui/workspace.h"
#include "ui_careerpage.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

// The record's text boxes, each with its number of the record, and the
// first line of each one's check message (from which the field's name).
struct RecordField {
    // Both pointers to members are applied to a live object: record.*value is the text in the
    // record, and ui.*box is the widget that shows it.
    Careers::Field value;
    TextBox *Ui::CareerPage::*box;
    double max;         // 0: not checked (the hidden wounded badge count)
    const char *prompt;
};

namespace {
// The array has Careers::fieldCount places, and the loops follow both pointers of every row
// without a test. A row left out would leave null pointers at the end. The wounded badge row has
// max 0, so its number is never checked and its prompt needs only the quoted name.
const RecordField recordFields[Careers::fieldCount] = {
    {&Careers::Record::renown, &Ui::CareerPage::Text5, 300000, "“声望”数据输入错误！"},
    {&Careers::Record::promotions, &Ui::CareerPage::Text6, 99, "“晋升”数据输入错误！"},
    {&Careers::Record::woundBadges, &Ui::CareerPage::Text7, 0, "“负伤勋章”"},
    {&Careers::Record::uboatBadges, &Ui::CareerPage::Text8, 99, "“U艇战斗徽章”数据输入错误！"},
    {&Careers::Record::frontClasps, &Ui::CareerPage::Text9, 99, "“U艇合作勋章”数据输入错误！"},
    {&Careers::Record::knightsCrosses, &Ui::CareerPage::Text10, 99, "“骑士十字勋章”数据输入错误！"},
    {&Careers::Record::germanCrosses, &Ui::CareerPage::Text11, 99, "“德意志金十字勋章”数据输入错误！"},
    {&Careers::Record::ironCross1st, &Ui::CareerPage::Text12, 99, "“一级铁十字勋章”数据输入错误！"},
    {&Careers::Record::ironCross2nd, &Ui::CareerPage::Text13, 99, "“二级铁十字勋章”数据输入错误！"},
};
// Indexed by int(Careers::Mode), so the order must follow the values of that enum: the wording for
// after a patrol at 0, before the next one at 1.
const QString stateSuffix[2] = {QStringLiteral("  任务完成后待在基地中"), QStringLiteral("  任务出发前待在基地中")};

// The field's name, as its check message quotes it.
QString fieldName(const RecordField &field)
{
    // Cuts after the closing quote: in “晋升”数据输入错误！ the quote is at index 3, so the first 4
    // characters, “晋升”, remain. A prompt without a closing quote gives -1 + 1 = 0, an empty name.
    const QString prompt = QString::fromUtf8(field.prompt);
    return prompt.left(prompt.indexOf(u'”') + 1);
}
} // namespace

CareerPage::CareerPage(const PageContext &context, QWidget *parent)
    : Page(parent), m_ui(std::make_unique<Ui::CareerPage>()), m_ws(context.ws),
      m_settings(context.settings), m_careersFolder(context.careersFolder)
{
    m_ui->setupUi(this);
    Workspace &ws = m_ws;
    ws.on(m_ui->Combo21, &DropDown::clickEvent, this, &CareerPage::Combo21_Click);
    ws.on(m_ui->Combo15, &DropDown::clickEvent, this, &CareerPage::Combo15_Click);
    ws.on(m_ui->List2, &ListBox::clickEvent, this, &CareerPage::List2_Click);
    ws.on(m_ui->Command4, &QPushButton::clicked, this, &CareerPage::Command4_Click);
    ws.on(m_ui->Command9, &QPushButton::clicked, this, &CareerPage::Command9_Click);
    ws.on(m_ui->Command10, &QPushButton::clicked, this, &CareerPage::Command10_Click);
    ws.on(m_ui->chooseCareersFolder, &QPushButton::clicked, this, &CareerPage::chooseCareersFolder_Click);
}

CareerPage::~CareerPage() = default;

void CareerPage::load()
{
    for (const QString &career : Documents::listCareers(m_careersFolder))
        m_ui->Combo15->addEntry(career);
    // An empty list says where it looked, so that the player can point at
    // the folder (the button, or --careers-dir).
    const QString careers = QDir::toNativeSeparators(m_careersFolder);
    // Three cases follow from this: no folder known, a folder that exists, and a path with no
    // folder behind it. The advice in howTo is added only in the two cases where the player has to
    // act.
    const bool found = !m_careersFolder.isEmpty() && QFileInfo(GamePaths::resolve(QString(), m_careersFolder)).isDir();
    const QString howTo = QStringLiteral("\n请点“选择存档文件夹…”，或者用 --careers-dir 指定存档文件夹");
    QString tip = m_careersFolder.isEmpty()
                      ? QStringLiteral("找不到“文档”文件夹：%1")
                                .arg(QDir::toNativeSeparators(
                                    QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))) +
                            howTo
                  : found ? QStringLiteral("存档文件夹：%1").arg(careers)
                          : QStringLiteral("存档文件夹不存在：%1").arg(careers) + howTo;
    const QString steam = Documents::steamPrefixes(m_settings.gameDir);
    // The Steam prefixes are mentioned only when nothing was found and the settings name no
    // careers folder; with a folder named there, the hint would distract from the path that has to
    // be corrected.
    if (!found && m_settings.careersDir.isEmpty() && !steam.isEmpty())
        tip += QStringLiteral("\n也找过 Steam 的 Proton 前缀：%1").arg(QDir::toNativeSeparators(
                   steam + QStringLiteral("/*/pfx/drive_c/users/steamuser/Documents/Saltmere/data/cfg/Careers")));
    m_ui->Combo15->setToolTip(tip);
}

void CareerPage::chooseCareersFolder_Click()
{
    // The dialog starts in the current careers folder while that still exists, otherwise in the
    // documents folder found for this game. A function set in chooseFolder replaces the dialog,
    // and an empty answer from either means cancelled.
    const bool inUse = !m_careersFolder.isEmpty() && QFileInfo(m_careersFolder).isDir();
    const QString start = inUse ? m_careersFolder : Documents::documentsFolder(m_settings.gameDir);
    QString chosen = chooseFolder ? chooseFolder(start)
                                  : QFileDialog::getExistingDirectory(this, QStringLiteral("选择存档文件夹"),
                                                                      QDir::toNativeSeparators(start));
    if (chosen.isEmpty())
        return;
    // Brought to one form (absolute, forward slashes, no "..") because the comparison with
    // m_careersFolder further down is one of plain strings.
    chosen = QDir::cleanPath(QDir(QDir::fromNativeSeparators(chosen)).absolutePath());
    // The documents folder stands for the careers folder inside it.
    const QString inside = Documents::careersInDocuments(chosen);
    if (QFileInfo(inside).isDir())
        chosen = QDir::cleanPath(inside);
    // Tested after the step into the inner folder and before anything is remembered, so a folder
    // without careers leaves the settings and the page as they were.
    if (Documents::listCareers(chosen).isEmpty()) {
        m_ws.MsgBox(QStringLiteral("这个文件夹里没有生涯存档：\r%1\r存档文件夹一般是“文档”里的 Saltmere\\data\\cfg\\Careers。")
                        .arg(QDir::toNativeSeparators(chosen)),
                    QStringLiteral("修改器"));
        return;
    }
    if (chosen == m_careersFolder)
        return;
    // Remembered first, then announced: whoever handles the signal can already rely on the stored
    // choice. m_careersFolder is not changed here, so this page goes on with the old folder.
    Settings::rememberCareersFolder(m_settings.gameDir, chosen);
    emit careersFolderChosen(chosen);
}

std::optional<Careers::Mode> CareerPage::mode() const { return GameFiles::Career::modeAt(m_ui->Combo21->listIndex()); }

QString CareerPage::careerFolder() const { return GamePaths::inFolder(m_careersFolder, m_ui->Combo15->text()); }

// The list counts from 0 and the player from 1, so row 0 reads 第 1 次巡逻. With arg() a career named
// "%1" would be taken for a placeholder.
QString CareerPage::recordWords(const QString &what) const
{
    // Joined, not filled in: a career's name is the player's own text.
    return m_ui->Combo15->text() + QStringLiteral(" 第 ") + QString::number(m_ui->List2->listIndex() + 1) +
           QStringLiteral(" 次巡逻：") + what;
}

void CareerPage::enableRecordButtons(bool enabled)
{
    for (QPushButton *button : {m_ui->Command4, m_ui->Command9, m_ui->Command10})
        button->setEnabled(enabled);
}

// The number of records and the wording of the rows depend on the mode, so the old rows cannot
// stay. They come back only through Combo15_Click, which reads the mode again.
void CareerPage::Combo21_Click()
{
    m_ui->Combo15->setEnabled(true);
    m_ui->List2->clearList();
    enableRecordButtons(false);
}

void CareerPage::Combo15_Click()
{
    m_ui->List2->clearList();
    enableRecordButtons(false);
    const int patrols = Careers::patrolCount(m_ws.edit(), careerFolder());
    const auto m = mode();
    // Without a mode there are 0 records, which also keeps the loop below from reading the empty
    // optional.
    const int records = m ? Careers::recordCount(m_ws.edit(), careerFolder(), *m, patrols) : 0;
    // Row k has to stand for record k, because the row's index is later passed as the record's
    // index; only the label shows k + 1.
    for (int k = 0; k < records; ++k)
        m_ui->List2->addEntry(QStringLiteral("完成巡逻") + QString::number(k + 1) + QStringLiteral("次") +
                               stateSuffix[int(*m)]);
}

void CareerPage::List2_Click()
{
    enableRecordButtons(true);
    const auto m = mode();
    if (!m)
        return;
    const Careers::Record record = Careers::readRecord(m_ws.edit(), careerFolder(), *m, m_ui->List2->listIndex());
    for (const RecordField &field : recordFields)
        (m_ui.get()->*field.box)->setText(record.*field.value);
    m_ui->Check2->setValue(record.assignQual ? 1 : 0);
    // Taken wherever the boxes are filled, here and in reload(), so that Command4_Click compares
    // the files with the state the player is looking at.
    m_recordStamp = Careers::recordStamp(m_ws.edit(), careerFolder(), *m);
}

// Does nothing while no record is chosen. Otherwise the boxes are overwritten, including what was
// typed and not yet saved; the lists and the buttons stay as they are.
void CareerPage::reload()
{
    const auto m = mode();
    const int k = m_ui->List2->listIndex();
    if (!m || k < 0)
        return;
    const Careers::Record record = Careers::readRecord(m_ws.edit(), careerFolder(), *m, k);
    for (const RecordField &field : recordFields)
        (m_ui.get()->*field.box)->setText(record.*field.value);
    m_ui->Check2->setChecked(record.assignQual);
    m_recordStamp = Careers::recordStamp(m_ws.edit(), careerFolder(), *m);
}

QStringList CareerPage::shownFiles() const
{
    const auto m = mode();
    if (!m || m_ui->List2->listIndex() < 0)
        return {};
    namespace C = GameFiles::Career;
    const QString career = careerFolder();
    // A record from before a patrol is kept in one file, one from after a patrol in two. No mode
    // or no chosen row gives an empty list.
    return *m == Careers::Mode::BeforePatrol ? QStringList{C::patrols0File(career)}
                                             : QStringList{C::patrolsFile(career), C::careersFile(career)};
}

// Runs in a fixed order: the numbers typed, then what the file can hold, then the stamp, then the
// write. Each of the first three can stop the save while the files are still untouched.
void CareerPage::Command4_Click()
{
    Careers::Record record;
    for (const RecordField &field : recordFields) {
        // A reference into the record, so the trimmed number assigned below is what gets saved: "
        // 12 " is stored as "12".
        QString &value = record.*field.value;
        value = (m_ui.get()->*field.box)->text();
        // The hidden count goes back as it was read, without a range check; the file check further
        // down still covers it.
        if (field.max == 0)
            continue;
        // What is stored is the number checked, without the blanks around it;
        // other blanks, digits or signs are refused rather than stored as typed.
        const auto plain = Numbers::plainDecimal(value);
        const auto x = plain ? Numbers::parseDecimal(*plain) : std::nullopt;
        if (plain)
            value = *plain;
        // The limits themselves are allowed: renown 300000 passes and 300001 is refused. The
        // message knows two ranges only, 0-99 and 0-300000, so a new maximum in the table needs
        // new wording here.
        if (!x || *x < 0 || *x > field.max) {
            const QString range = field.max == 99 ? QStringLiteral("请输入0-99之间的数")
                                                  : QStringLiteral("请输入0-300000之间的数");
            m_ws.MsgBox(QString::fromUtf8(field.prompt) + u'\r' + range + QStringLiteral("\r所有数据未保存！"),
                        QStringLiteral("你出错啦！"));
            return;
        }
    }
    record.assignQual = m_ui->Check2->value() != 0;
    const auto m = mode();
    if (!m)
        return;
    const int k = m_ui->List2->listIndex();
    // Every field or none: a value the file cannot hold stops the save before
    // the first write.
    for (const RecordField &field : recordFields) {
        const auto checked =
            Careers::checkField(m_ws.edit(), careerFolder(), *m, k, field.value, record.*field.value);
        if (checked.failed()) {
            m_ws.MsgBox(fieldName(field) + QStringLiteral("无法保存：\r") + reasonText(checked.error()) +
                            QStringLiteral("\r所有数据未保存！"),
                        QStringLiteral("输入错误"));
            return;
        }
    }
    // Another program (the game) may have changed the record since it was
    // shown: the fields the player did not touch would undo that change.
    if (Careers::recordStamp(m_ws.edit(), careerFolder(), *m) != m_recordStamp) {
        // On cancel List2_Click reads the record again and takes a new stamp. The typed values are
        // lost, but the next save is compared with what is then on screen.
        if (m_ws.MsgBox(QStringLiteral("存档文件已被其他程序修改。\r确定：用这里的数据保存（覆盖其他程序的修改）\r取消：重新读取存档记录"),
                        QStringLiteral("注意"), MessageBoxes::Buttons::OkCancel) != MessageBoxes::Answer::Ok) {
            List2_Click();
            return;
        }
    }
    m_ws.edit().describe(recordWords(QStringLiteral("声望与勋章")));
    // The && keeps save() from running when the record could not be put into the edit, and success
    // is told only after both.
    if (Careers::saveRecord(m_ws.edit(), careerFolder(), *m, k, record).ok() && m_ws.edit().save().ok()) {
        // The save itself changes the files, so without a new stamp the next save would take this
        // one for another program's change.
        m_recordStamp = Careers::recordStamp(m_ws.edit(), careerFolder(), *m);
        m_ws.MsgBox(QStringLiteral("存档修改成功！"), QStringLiteral("恭喜"));
    }
}

void CareerPage::Command9_Click()
{
    m_ws.edit().describe(recordWords(QStringLiteral("船员无敌")));
    // A failed change leaves here, before the message that tells the player it was done.
    if (const auto m = mode(); m && Crew::makeInvincible(m_ws.edit(), careerFolder(), m_ui->List2->listIndex(), *m).failed())
        return;
    m_ws.MsgBox(Done::crewInvincible.text(), Done::crewInvincible.caption());
}

void CareerPage::Command10_Click()
{
    if (const auto m = mode()) {
        const int record = m_ui->List2->listIndex();
        const Crew::Backup backup = Crew::backup(m_ws.edit(), careerFolder(), record, *m);
        // Set before the checks below, so the name of the backup is on screen even when the
        // restore is then refused or declined.
        m_ui->Label11->setText(backup.fileName);
        if (m_ws.failed())
            return;
        // An empty or cut-short copy over the crew file would lose the crew.
        if (backup.unusable) {
            m_ws.MsgBox(QStringLiteral("没有可用的船员备份 %1：\r%2\r船员文件没有改动。")
                            .arg(QDir::toNativeSeparators(backup.path), reasonText(*backup.unusable)),
                        QStringLiteral("错误"));
            return;
        }
        // Everything the game changed in the crew since the backup goes too.
        // With both counts: the player sees what comes back before saying yes.
        const QString question = QStringLiteral("船员备份是 %1 保存的。\r恢复后，此后游戏中船员的所有变化都会丢失。\r确定要恢复吗？")
                                     .arg(QLocale(QLocale::Chinese, QLocale::China)
                                              .toString(backup.modified, QStringLiteral("yyyy年M月d日 HH:mm"))) +
                                 QStringLiteral("\r备份里有 %1 名船员，现在的船员文件里有 %2 名。")
                                     .arg(backup.members)
                                     .arg(backup.crewMembers);
        // Up to this question the backup has only been looked at, so declining needs nothing
        // undone. The change is described and made only after Ok.
        if (m_ws.MsgBox(question, QStringLiteral("注意"), MessageBoxes::Buttons::OkCancel) != MessageBoxes::Answer::Ok) {
            m_ws.MsgBox(QStringLiteral("以放弃"), QStringLiteral("修改器"));
            return;
        }
        m_ws.edit().describe(recordWords(QStringLiteral("还原船员")));
        if (Crew::restore(m_ws.edit(), careerFolder(), record, *m).failed())
            return;
    }
    m_ws.MsgBox(Done::crewRestored.text(), Done::crewRestored.caption());
}
