/*
 * Tests the editor's window as a player meets it, and some of the layers under it. Most tests hand
 * a small base configuration to the Game helper, open Form1 on it, act on its controls, then
 * compare widgets, recorded message boxes and file contents with what is expected. Tests about
 * start-up go through Form2_Load instead, which yields either the main window or the error window.
 * The design lives in two tables: rows of controls, and the fixed lists that those rows refer to
 * by key. The tests share one process, so the slot that looks for untranslated Qt texts has to
 * stay first.
 */
#include "host/documents.h"
#include "host/gamefolder.h"
#include "host/gameplace.h"
#include "app/form2.h"
#include "app/startup.h"
#include "ui/webview.h"
#include "demo/demodata.h"
#include "storage/gamelock.h"
#include "storage/gamepaths.h"
#include "replace/packlayout.h"
#include "support/faulthook.h"
#include "support/player.h"
#include "boat/torpedopanel.h"
#include "ui_form2.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QElapsedTimer>
#include <QSet>
#include <QTimer>

#include <functional>
#include <QtTest>

#include <QLabel>

#include <map>

#ifdef Q_OS_UNIX
#include <sys/time.h>
#include <unistd.h>
#endif

namespace {
// One expected control, as everyControlAsDesigned compares it with the live widget. Strings are
// UTF-8 in narrow literals and go through QString::fromUtf8, so the source has to be compiled as
// UTF-8.
struct ControlRow {
    // Object name, looked up through the whole window with findChild, which returns the first
    // match; a name used twice could test the wrong widget.
    const char *name;
    // Class name handed to QObject::inherits, so a subclass of it passes as well.
    const char *kind;
    // Object name of the direct parent. The position in geometry is relative to it, since
    // QWidget::pos() is.
    const char *container;
    const char *caption; // nullptr: free text
    const char *items;   // a fixed list below, or nullptr
    // Compared for DropDown rows alone; in rows of another kind the value has no effect.
    bool editable;
    // The effective state: isEnabled() is also false while an ancestor is disabled, so disabling a
    // group box would fail the rows of the controls inside it.
    bool enabled;
    // Compared with isHidden(), which tells whether the control itself was hidden. Controls on
    // tabs that are not in front therefore still count as visible.
    bool visible;
    // Position and height are compared as they stand, the width too except for Label18 to Label21,
    // whose rows say 17 where the test asks for 24.
    QRect geometry; // pixels at 96 DPI: twips / 15
    // nullptr skips the font check. Otherwise this is the first family the widget asks for, not
    // the one the system picked, so the font need not be installed.
    const char *fontFamily;
    // Read only where fontFamily is set; the other rows carry 0.
    double fontPoints;
};

// Every control of the main window as it stands before any handler runs.
const ControlRow controls[] = {
    {"Label1", "QLabel", "SSTab1Page0", "潜艇的类型", nullptr, false, true, true, {16, 28, 81, 17}, "宋体", 10.5},
    {"Combo1", "DropDown", "SSTab1Page0", "", "boat types, 11", false, true, true, {88, 28, 121, 20}, nullptr, 0},
    {"Frame4", "QGroupBox", "SSTab1Page0", "潜艇部件", nullptr, false, true, true, {224, 28, 225, 185}, nullptr, 0},
    {"Label23", "QLabel", "Frame4", "选择类别", nullptr, false, true, true, {24, 16, 57, 25}, nullptr, 0},
    {"Combo12", "DropDown", "Frame4", "", "equipment categories", false, true, true, {88, 16, 113, 20}, nullptr, 0},
    {"List1", "ListBox", "Frame4", "", nullptr, false, true, true, {16, 40, 193, 88}, nullptr, 0},
    {"Label24", "QLabel", "Frame4", "修改以上装备出现的时间为", nullptr, false, true, true, {40, 136, 153, 17}, nullptr, 0},
    {"Combo13", "DropDown", "Frame4", "", "years", false, false, true, {16, 152, 81, 20}, nullptr, 0},
    {"Command3", "QPushButton", "Frame4", "修改", nullptr, false, false, true, {128, 152, 73, 25}, nullptr, 0},
    {"Label2", "QLabel", "SSTab1Page0", "修改默认鱼雷", nullptr, false, true, true, {16, 48, 105, 17}, "宋体", 10.5},
    {"Combo2", "DropDown", "SSTab1Page0", "", nullptr, false, true, true, {120, 48, 89, 20}, nullptr, 0},
    {"Frame1", "QGroupBox", "SSTab1Page0", "前鱼雷管", nullptr, false, true, true, {24, 72, 169, 49}, nullptr, 0},
    {"Combo3", "DropDown", "Frame1", "", nullptr, false, true, true, {72, 8, 81, 20}, nullptr, 0},
    {"Label3", "QLabel", "Frame1", "选择鱼雷管", nullptr, false, true, true, {8, 16, 73, 17}, nullptr, 0},
    {"Combo4", "DropDown", "Frame1", "", "torpedo types", true, false, true, {72, 24, 81, 20}, nullptr, 0},
    {"Label6", "QLabel", "Frame1", "鱼雷类型", nullptr, false, true, true, {16, 32, 49, 13}, nullptr, 0},
    {"Frame2", "QGroupBox", "SSTab1Page0", "仓储鱼雷", nullptr, false, true, true, {24, 128, 169, 69}, nullptr, 0},
    {"Combo5", "DropDown", "Frame2", "", nullptr, false, true, true, {72, 8, 81, 20}, nullptr, 0},
    {"Label01", "QLabel", "Frame2", "选择鱼雷", nullptr, false, true, true, {8, 16, 57, 17}, nullptr, 0},
    {"Combo6", "DropDown", "Frame2", "", "torpedo types", true, false, true, {72, 24, 81, 20}, nullptr, 0},
    {"Label4", "QLabel", "Frame2", "鱼雷类型", nullptr, false, true, true, {8, 32, 49, 17}, nullptr, 0},
    {"Combo14", "DropDown", "Frame2", "", "counts to 15", false, false, true, {88, 43, 65, 20}, nullptr, 0},
    {"Label27", "QLabel", "Frame2", "改变数量为", nullptr, false, true, true, {8, 48, 65, 17}, nullptr, 0},
    {"Frame3", "QGroupBox", "SSTab1Page0", "额外鱼雷", nullptr, false, true, true, {24, 208, 169, 49}, nullptr, 0},
    {"Combo7", "DropDown", "Frame3", "", nullptr, false, true, true, {64, 8, 81, 20}, nullptr, 0},
    {"Label5", "QLabel", "Frame3", "选择鱼雷", nullptr, false, true, true, {8, 16, 57, 17}, nullptr, 0},
    {"Combo8", "DropDown", "Frame3", "", "torpedo types", true, false, true, {64, 24, 81, 20}, nullptr, 0},
    {"Label7", "QLabel", "Frame3", "鱼雷类型", nullptr, false, true, true, {8, 32, 49, 13}, nullptr, 0},
    {"Frame10", "QGroupBox", "SSTab1Page0", "修改潜艇速度", nullptr, false, true, true, {224, 216, 225, 89}, nullptr, 0},
    {"Label41", "QLabel", "Frame10", "潜艇型号", nullptr, false, true, true, {8, 16, 73, 17}, "楷体_GB2312", 12},
    {"Combo16", "DropDown", "Frame10", "", "boat types, 8", false, true, true, {80, 16, 121, 20}, nullptr, 0},
    {"Label42", "QLabel", "Frame10", "提升水面速度为40节", nullptr, false, true, true, {8, 48, 113, 17}, nullptr, 0},
    {"Command7", "QPushButton", "Frame10", "修改", nullptr, false, false, true, {128, 48, 33, 33}, nullptr, 0},
    {"Command8", "QPushButton", "Frame10", "恢复", nullptr, false, false, true, {160, 48, 33, 33}, nullptr, 0},
    {"Label43", "QLabel", "Frame10", "水下速度27节", nullptr, false, true, true, {8, 64, 97, 17}, nullptr, 0},
    {"Frame11", "QGroupBox", "SSTab1Page0", "仓外鱼雷", nullptr, false, true, true, {24, 264, 169, 69}, nullptr, 0},
    {"Combo19", "DropDown", "Frame11", "", nullptr, false, true, true, {72, 8, 81, 20}, nullptr, 0},
    {"Label46", "QLabel", "Frame11", "选择鱼雷", nullptr, false, true, true, {8, 16, 57, 17}, nullptr, 0},
    {"Combo18", "DropDown", "Frame11", "", "torpedo types", true, false, true, {72, 24, 81, 20}, nullptr, 0},
    {"Label45", "QLabel", "Frame11", "鱼雷类型", nullptr, false, true, true, {8, 32, 49, 17}, nullptr, 0},
    {"Combo17", "DropDown", "Frame11", "", "counts to 8", false, false, true, {88, 43, 65, 20}, nullptr, 0},
    {"Label44", "QLabel", "Frame11", "改变数量为", nullptr, false, true, true, {8, 48, 65, 17}, nullptr, 0},
    {"Command1", "QPushButton", "SSTab1Page0", "恢复默认Basic.cfg文件", nullptr, false, true, true, {256, 312, 169, 25}, nullptr, 0},
    {"Label11", "QLabel", "SSTab1Page1", "Label11", nullptr, false, true, true, {288, 32, 89, 17}, nullptr, 0},
    {"Frame9", "QGroupBox", "SSTab1Page1", "", nullptr, false, true, true, {272, 48, 193, 225}, nullptr, 0},
    {"Label30", "QLabel", "Frame9", "声望：", nullptr, false, true, true, {32, 16, 49, 17}, nullptr, 0},
    {"Text5", "TextBox", "Frame9", "", nullptr, false, true, true, {72, 16, 97, 18}, nullptr, 0},
    {"Line2", "QFrame", "Frame9", "", nullptr, false, true, true, {0, 39, 192, 3}, nullptr, 0},
    {"Label31", "QLabel", "Frame9", "船员晋升次数", nullptr, false, true, true, {16, 48, 89, 17}, nullptr, 0},
    {"Text6", "TextBox", "Frame9", "", nullptr, false, true, true, {128, 48, 41, 18}, nullptr, 0},
    {"Label32", "QLabel", "Frame9", "1勋章个数", nullptr, false, true, false, {16, 64, 89, 17}, nullptr, 0},
    {"Text7", "TextBox", "Frame9", "", nullptr, false, true, false, {128, 64, 41, 18}, nullptr, 0},
    {"Label33", "QLabel", "Frame9", "U艇战斗徽章", nullptr, false, true, true, {16, 80, 89, 17}, nullptr, 0},
    {"Text8", "TextBox", "Frame9", "", nullptr, false, true, true, {128, 80, 41, 18}, nullptr, 0},
    {"Label34", "QLabel", "Frame9", "U艇合作勋章", nullptr, false, true, true, {16, 96, 89, 17}, nullptr, 0},
    {"Text9", "TextBox", "Frame9", "", nullptr, false, true, true, {128, 96, 41, 18}, nullptr, 0},
    {"Label35", "QLabel", "Frame9", "骑士十字勋章", nullptr, false, true, true, {16, 112, 89, 17}, nullptr, 0},
    {"Text10", "TextBox", "Frame9", "", nullptr, false, true, true, {128, 112, 41, 18}, nullptr, 0},
    {"Label36", "QLabel", "Frame9", "德意志金十字勋章", nullptr, false, true, true, {16, 128, 105, 17}, nullptr, 0},
    {"Text11", "TextBox", "Frame9", "", nullptr, false, true, true, {128, 128, 41, 18}, nullptr, 0},
    {"Label37", "QLabel", "Frame9", "一级铁十字勋章", nullptr, false, true, true, {16, 144, 89, 17}, nullptr, 0},
    {"Text12", "TextBox", "Frame9", "", nullptr, false, true, true, {128, 144, 41, 18}, nullptr, 0},
    {"Label38", "QLabel", "Frame9", "二级铁十字勋章", nullptr, false, true, true, {16, 160, 89, 17}, nullptr, 0},
    {"Text13", "TextBox", "Frame9", "", nullptr, false, true, true, {128, 160, 41, 18}, nullptr, 0},
    {"Label39", "QLabel", "Frame9", "是否可以学习技能", nullptr, false, true, true, {16, 184, 105, 17}, nullptr, 0},
    {"Check2", "CheckBox", "Frame9", "Check2", nullptr, false, true, true, {136, 184, 17, 17}, nullptr, 0},
    {"Command4", "QPushButton", "Frame9", "确认修改", nullptr, false, false, true, {32, 200, 121, 17}, nullptr, 0},
    {"Combo21", "DropDown", "SSTab1Page1", "请先选择", "save-state modes", true, true, true, {112, 56, 145, 20}, nullptr, 0},
    {"Label9", "QLabel", "SSTab1Page1", "选择修改模式", nullptr, false, true, true, {16, 59, 113, 17}, nullptr, 0},
    {"Label28", "QLabel", "SSTab1Page1", "选择生涯玩家名", nullptr, false, true, true, {16, 96, 113, 17}, nullptr, 0},
    {"Combo15", "DropDown", "SSTab1Page1", "", nullptr, false, false, true, {112, 96, 145, 20}, nullptr, 0},
    {"List2", "ListBox", "SSTab1Page1", "", nullptr, false, true, true, {24, 128, 233, 196}, nullptr, 0},
    {"Frame12", "QGroupBox", "SSTab1Page1", "船员无敌模式", nullptr, false, true, true, {272, 280, 193, 49}, nullptr, 0},
    {"Command9", "QPushButton", "Frame12", "修改", nullptr, false, false, true, {48, 16, 49, 25}, nullptr, 0},
    {"Command10", "QPushButton", "Frame12", "还原", nullptr, false, false, true, {96, 16, 41, 25}, nullptr, 0},
    {"Frame5", "QGroupBox", "SSTab1Page2", "外载武器", nullptr, false, true, true, {8, 32, 241, 185}, nullptr, 0},
    {"Label14", "QLabel", "Frame5", "武器型号", nullptr, false, true, true, {16, 24, 57, 25}, nullptr, 0},
    {"Combo9", "DropDown", "Frame5", "", "deck guns", false, true, true, {72, 24, 113, 20}, nullptr, 0},
    {"Label15", "QLabel", "Frame5", "出现在", nullptr, false, true, true, {16, 56, 49, 17}, nullptr, 0},
    {"Combo10", "DropDown", "Frame5", "", "years", false, false, true, {64, 56, 57, 20}, nullptr, 0},
    {"Label16", "QLabel", "Frame5", "年", nullptr, false, true, true, {128, 56, 25, 25}, nullptr, 0},
    {"Combo11", "DropDown", "Frame5", "", "months", false, false, true, {160, 56, 49, 20}, nullptr, 0},
    {"Label17", "QLabel", "Frame5", "月", nullptr, false, true, true, {208, 56, 17, 25}, nullptr, 0},
    {"Line1", "QFrame", "Frame5", "", nullptr, false, true, true, {24, 87, 184, 3}, nullptr, 0},
    {"Label22", "QLabel", "Frame5", "修改炮弹数量", nullptr, false, true, true, {80, 96, 81, 17}, nullptr, 0},
    {"Label18", "QLabel", "Frame5", "AP", nullptr, false, true, false, {16, 112, 17, 17}, nullptr, 0},
    {"Text1", "TextBox", "Frame5", "Text1", nullptr, false, true, false, {40, 112, 65, 18}, nullptr, 0},
    {"Label20", "QLabel", "Frame5", "HE", nullptr, false, true, false, {120, 112, 17, 17}, nullptr, 0},
    {"Text2", "TextBox", "Frame5", "Text2", nullptr, false, true, false, {144, 112, 73, 18}, nullptr, 0},
    {"Label19", "QLabel", "Frame5", "SS", nullptr, false, true, false, {16, 136, 17, 17}, nullptr, 0},
    {"Text3", "TextBox", "Frame5", "Text3", nullptr, false, true, false, {40, 136, 65, 18}, nullptr, 0},
    {"Label21", "QLabel", "Frame5", "AA", nullptr, false, true, false, {120, 136, 17, 17}, nullptr, 0},
    {"Text4", "TextBox", "Frame5", "Text4", nullptr, false, true, false, {144, 136, 73, 18}, nullptr, 0},
    {"Command2", "QPushButton", "Frame5", "确认修改", nullptr, false, true, false, {56, 160, 137, 17}, nullptr, 0},
    {"Frame7", "QGroupBox", "SSTab1Page2", "鱼雷威力修改", nullptr, false, true, true, {264, 32, 193, 65}, nullptr, 0},
    {"Label40", "QLabel", "Frame7", "请不要在1500米以内使用鱼雷", nullptr, false, true, true, {16, 16, 161, 17}, nullptr, 0},
    {"Command5", "QPushButton", "Frame7", "增强", nullptr, false, true, true, {40, 40, 49, 17}, nullptr, 0},
    {"Command6", "QPushButton", "Frame7", "恢复", nullptr, false, true, true, {88, 40, 41, 17}, nullptr, 0},
    {"Frame8", "QGroupBox", "SSTab1Page2", "潜艇装甲增强", nullptr, false, true, true, {264, 112, 193, 73}, nullptr, 0},
    {"Label10", "QLabel", "Frame8", "潜艇型号", nullptr, false, true, true, {8, 16, 73, 17}, "楷体_GB2312", 12},
    {"Combo20", "DropDown", "Frame8", "", "boat types, 8", false, true, true, {80, 16, 105, 20}, nullptr, 0},
    {"Command12", "QPushButton", "Frame8", "修改", nullptr, false, false, true, {40, 40, 49, 25}, nullptr, 0},
    {"Command11", "QPushButton", "Frame8", "恢复", nullptr, false, false, true, {88, 40, 49, 25}, nullptr, 0},
    {"Frame6", "QGroupBox", "SSTab1Page2", "疲劳系统", nullptr, false, true, true, {264, 200, 193, 73}, nullptr, 0},
    {"Label25", "QLabel", "Frame6", "取消船员疲劳系统", nullptr, false, true, true, {8, 24, 105, 17}, nullptr, 0},
    {"Check1", "CheckBox", "Frame6", "Check1", nullptr, false, true, true, {144, 32, 17, 17}, nullptr, 0},
    {"Label26", "QLabel", "Frame6", "选取后船员不会疲劳", nullptr, false, true, true, {8, 40, 121, 17}, nullptr, 0},
    {"WebBrowser1", "WebView", "SSTab1Page3", "", nullptr, false, true, true, {8, 32, 457, 257}, nullptr, 0},
    {"Label12", "QLabel", "SSTab1Page3", nullptr, nullptr, false, true, true, {352, 296, 97, 25}, nullptr, 0},
    {"Label13", "QLabel", "SSTab1Page3", "2007-6-11", nullptr, false, true, true, {368, 320, 65, 17}, nullptr, 0},
};

// Expected entries, keyed by the text in ControlRow::items. A key missing here makes at() throw,
// and the order counts because lists are compared entry by entry. The two boat lists agree up to
// index 3 and part at index 4, "VIIC/41" against "IXB", so an index from one must not be used in
// the other.
const std::map<QString, QStringList> fixedLists = {
    {"torpedo types", {"T I (g7a)", "T I Fat I", "T II (g7e)", "T III (g7e)", "T III FatII", "T IV (g7es)", "T V (g7es)", "T I wT I", "T III wT II", "T XI (g7es)"}},
    {"boat types, 11", {"IIA", "IID", "VIIB", "VIIC", "VIIC/41", "VIIC/42", "IXB", "IXC", "IXC/40", "IXD2", "XXI"}},
    {"boat types, 8", {"IIA", "IID", "VIIB", "VIIC", "IXB", "IXC", "IXD2", "XXI"}},
    {"years", {"1939", "1940", "1941", "1942", "1943", "1944", "1945"}},
    {"months", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}},
    {"counts to 15", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15"}},
    {"counts to 8", {"1", "2", "3", "4", "5", "6", "7", "8"}},
    {"equipment categories", {"引擎升级", "电池组", "听音器", "声纳", "雷达", "雷达预警系统", "声纳探测", "反声纳涂层", "反雷达涂层"}},
    {"deck guns", {"10.5cm SK C/32", "8.8cm SK C/35", "3.7cm FK M 42 Twin", "3.7cm FK M 42", "3.7cm SK C/30", "2cm FK C/38 Flakvierling", "2cm FK C/30 Flakzwiling", "2cm FK C/38", "2cm FK C/30", "2cm FK C/38 Flakzwiling XXI", "2cm FK C/38 Flakzwiling"}},
    {"save-state modes", {"任务完成后待在基地中", "任务出发前待在基地中"}},
};

} // namespace

// Qt Test runs the slots in the order of their declaration, and runs a slot once per row where a
// twin named with _data exists. What one test leaves in the process, such as an installed
// translation or the remembered game folder, is still there for the next.
class TestWindow : public QObject {
    Q_OBJECT
private slots:
    // First: it sees Qt's texts before any window installed them.
    void qtTextsOnceTheWindowIsUp();
    void startUp_data();
    void startUp();
    void loadSetsFatigueBoxFromMarker_data();
    void loadSetsFatigueBoxFromMarker();
    void timerStopsAt101();
    void everyControlAsDesigned();
    void textsFitTheirControls();
    void careerListing();
    void aGameThatCannotBeWrittenOnlyShows();
    void aWritableGameShowsNoBox();
    void listsRunHandlersOnlyWhenChosen();
    void checkBoxRunsHandlerOnlyOnChange();
    void messageBoxShowsLinesAndAnswers();
    void failedSaveReplacesTheSuccessMessage();
    void anotherWriterIsShownInTheBox();
    void demoGameFolder();
    void updatePageFallsBackToALink();
};

// The path says what startUp creates: a trailing slash makes a folder, an empty text makes
// nothing, and anything else makes a file. The flag says whether the main window is expected to
// come up.
void TestWindow::startUp_data()
{
    QTest::addColumn<QString>("cfgPath"); // where the base configuration lies, if anywhere
    QTest::addColumn<bool>("main");
    QTest::newRow("present") << "data/Cfg/basic.cfg" << true;
    // The file has to be found whatever its case on disk, which matters on file systems that tell
    // upper from lower case.
    QTest::newRow("other case on disk") << "DATA/CFG/Basic.CFG" << true;
    QTest::newRow("missing") << "" << false;
    // A matching name is not enough: a folder called basic.cfg has to count as no configuration.
    QTest::newRow("a folder of that name") << "data/cfg/basic.cfg/" << false;
    QTest::newRow("hidden name elsewhere") << "data/cfg/.basic.cfg" << false;
}

// Runs the start-up on a folder prepared from the row and checks which of the two windows came
// back, what was remembered and that nothing else was shown.
void TestWindow::startUp()
{
    QFETCH(QString, cfgPath);
    QFETCH(bool, main);
    Game::quietOffscreenPlatform();
    QTemporaryDir dir;
    // mkpath creates the whole chain, so the last part, basic.cfg, becomes a folder itself.
    if (cfgPath.endsWith('/'))
        QVERIFY(QDir().mkpath(dir.filePath(cfgPath)));
    else if (!cfgPath.isEmpty())
        QVERIFY(Fixtures::writeFile(dir.filePath(cfgPath), Fixtures::smallCfg("-0.0000003")));
    Settings settings;
    settings.gameDir = dir.path();
    // This folder is not created here. A missing careers folder must not raise a box, which the
    // check at the end covers.
    settings.careersDir = dir.filePath("careers");
    RecordingMessageBoxes boxes;
    // A value that no temporary folder can equal, so the checks below can tell a kept entry from a
    // newly stored one.
    GameFolder::remember("/nowhere");
    // The caller owns the window that comes back. It is declared after settings, boxes and dir, so
    // it is destroyed before them.
    std::unique_ptr<QWidget> shown(Form2_Load(settings, boxes));
    QVERIFY(shown->isVisible());
    // Only a folder that worked is kept for the next start, once the window is up.
    if (main)
        QTRY_COMPARE(GameFolder::remembered(), dir.path());
    else
        QCOMPARE(GameFolder::remembered(), QString("/nowhere"));
    // Counting visible top-level windows catches an error window left standing beside the main
    // one, and the reverse. Hidden ones, which Qt or the program may keep, do not count.
    const QWidgetList windows = QApplication::topLevelWidgets();
    QCOMPARE(std::count_if(windows.begin(), windows.end(), [](QWidget *w) { return w->isVisible(); }), 1);
    if (main) {
        QCOMPARE(shown->objectName(), QString("Form1"));
        QCOMPARE(shown->windowTitle(), QString("Saltmere EDIT For Tidemark 1.03"));
    } else {
        // The cast gives null for any other window, and the check after it stops the test before
        // the label is read.
        auto *form2 = qobject_cast<Form2 *>(shown.get());
        QVERIFY(form2);
        QCOMPARE(form2->windowTitle(), QString("错误"));
        QCOMPARE(form2->ui()->Label1->text(), QString("没有找到Basic.cfg文件,请把程序放到游戏目录"));
    }
    // Holds for the failing rows too: the error window carries its message itself and needs no box
    // on top.
    QCOMPARE(boxes.shown.size(), 0);
}

// The marker is the value of SpecificFactor60 in the section FATIGUE_COEF; the box is expected to
// be ticked for 0.01 and clear for the other rows.
void TestWindow::loadSetsFatigueBoxFromMarker_data()
{
    QTest::addColumn<QString>("marker");
    QTest::addColumn<int>("checked");
    QTest::newRow("default") << "-0.0000003" << 0;
    // The same number as in the row above, 3 divided by ten million, written with an exponent.
    // Comparing the texts would tell them apart, comparing the values does not.
    QTest::newRow("default, other notation") << "-3E-07" << 0;
    QTest::newRow("fatigue off") << "0.01" << 1;
    QTest::newRow("missing") << QString() << 0;
    // Text that is no number counts as the default: the box stays clear and, as the test below
    // checks, the file is left alone.
    QTest::newRow("not a number") << "abc" << 0;
}

// Opening the window sets the box from the file, and setting it to ticked runs the box's handler
// as a click would. So a load can write, and this test pins down when it may.
void TestWindow::loadSetsFatigueBoxFromMarker()
{
    QFETCH(QString, marker);
    QFETCH(int, checked);
    Game game(Fixtures::smallCfg(marker));
    // Taken before the window opens, so that a write made during the load shows as a difference.
    const QByteArray before = game.cfg();
    Form1 *w = game.open();
    QCOMPARE(w->page<WeaponsPage>()->ui()->Check1->value(), checked);
    // The load itself must not count as a tick of the window's timer.
    QCOMPARE(w->timerTicks(), 0);
    QCOMPARE(game.prompts(), QStringList()); // silent at tick 0
    if (checked) {
        // The fatigue handler ran inside the load.
        QCOMPARE(valueOnDisk(game, "FATIGUE_COEF", "SpecificFactor60"), QString("-5"));
        // A second key of the section, to show that the handler did more than rewrite the marker.
        QCOMPARE(valueOnDisk(game, "FATIGUE_COEF", "RegularFactor00"), QString("0.00"));
    } else {
        // Two checks, because they catch different things: the bytes show a changed file, the list
        // of writes also shows a write that stored the value already there.
        QCOMPARE(game.cfg(), before);
        QCOMPARE(game.writes, QStringList());
    }
}

// Qt's own texts (a line's context menu, the file dialog) are Chinese once
// the window is up; the window's forms are made without them.
void TestWindow::qtTextsOnceTheWindowIsUp()
{
    // The file may lie in Qt's own translations folder or in one beside the program. With neither,
    // the text could not change and the test would fail for a reason outside the code, so it is
    // skipped.
    const QString name = QStringLiteral("/qtbase_zh_CN.qm");
    if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + name) &&
        !QFileInfo::exists(QCoreApplication::applicationDirPath() + "/translations" + name))
        QSKIP("Qt's Chinese translation is not on this machine");
    const QString copy = QStringLiteral("&Copy");
    // The starting point: still untranslated. Had an earlier test opened a window, the translation
    // could already answer here and the comparison would fail.
    QCOMPARE(QCoreApplication::translate("QLineEdit", "&Copy"), copy);
    Game game(Fixtures::smallCfg("-0.0000003"));
    QVERIFY(game.start());
    // QTRY_VERIFY keeps the event loop running while it waits, so the translation may also arrive
    // after start() has returned.
    QTRY_VERIFY(QCoreApplication::translate("QLineEdit", "&Copy") != copy);
}

// The timer has to stop itself at tick 101 and stay stopped. The interval is checked first,
// because the test then replaces it.
void TestWindow::timerStopsAt101()
{
    Game game(Fixtures::smallCfg("-0.0000003"));
    Form1 *w = game.open();
    QCOMPARE(w->Timer1()->objectName(), QString("Timer1"));
    QCOMPARE(w->Timer1()->interval(), 1000);
    // start(1) also sets the interval to 1 ms, so 101 ticks take about a tenth of a second instead
    // of 101 seconds.
    w->Timer1()->start(1); // the window started it; the test's Game stopped it

    QTRY_COMPARE_WITH_TIMEOUT(w->timerTicks(), 101, 5000);
    QVERIFY(!w->Timer1()->isActive());
    // At 1 ms a timer that was still running would tick up to some twenty times in this wait, and
    // the count would move past 101.
    QTest::qWait(20);
    QCOMPARE(w->timerTicks(), 101);
}

// Compares the freshly opened window with the table, row by row. No control is touched first,
// because a handler may fill lists, enable buttons or show hidden fields.
void TestWindow::everyControlAsDesigned()
{
    Game game(Fixtures::smallCfg("-0.0000003"));
    Form1 *w = game.open();
    QCOMPARE(w->windowTitle(), QString("Saltmere EDIT For Tidemark 1.03"));
    QVERIFY(!w->windowIcon().isNull());
    QCOMPARE(w->ui()->SSTab1->currentIndex(), 0);
    // The pages in their order, each tab titled as its page's form says (the
    // titles are spelled there only); the controls below are on them.
    QTabWidget *const tabs = w->ui()->SSTab1;
    // The table has rows for pages 0 to 3; page 4 is checked here for its name and title alone.
    QCOMPARE(tabs->count(), 5);
    QSet<QString> titles;
    for (int i = 0; i < tabs->count(); ++i) {
        QCOMPARE(tabs->widget(i)->objectName(), QStringLiteral("SSTab1Page%1").arg(i));
        QVERIFY(!tabs->tabText(i).isEmpty());
        QCOMPARE(tabs->tabText(i), tabs->widget(i)->windowTitle());
        titles << tabs->tabText(i);
    }
    // A set drops duplicates, so equal sizes mean that no two tabs share a title.
    QCOMPARE(titles.size(), tabs->count());

    int checkedControls = 0;
    for (const ControlRow &row : controls) {
        const QString name = QString::fromUtf8(row.name);
        auto *widget = w->findChild<QWidget *>(name);
        // The row's name is the failure message, since the line number is the same for the whole
        // table.
        QVERIFY2(widget, row.name);
        QVERIFY2(widget->inherits(row.kind), row.name);
        QCOMPARE(widget->parentWidget()->objectName(), QString::fromUtf8(row.container));
        // The shell kind labels are wider than designed so that "HE" is not
        // cut off in CJK fonts; they still end before their fields.
        QCOMPARE(widget->pos(), row.geometry.topLeft());
        QCOMPARE(widget->height(), row.geometry.height());
        // With 24 pixels Label18 runs from 16 to 40, where Text1 begins, and Label20 from 120 to
        // 144, where Text2 begins. One pixel more would put them over their fields.
        if (QStringList{"Label18", "Label19", "Label20", "Label21"}.contains(name))
            QCOMPARE(widget->width(), 24);
        else
            QCOMPARE(widget->width(), row.geometry.width());
        QVERIFY2(widget->isEnabled() == row.enabled, row.name);
        QVERIFY2(widget->isHidden() == !row.visible, row.name);
        // Stays empty for kinds the chain below does not ask for text, such as the list boxes, the
        // lines and the web view; their rows expect an empty caption.
        QString text;
        if (auto *label = qobject_cast<QLabel *>(widget))
            text = label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            text = button->text();
        else if (auto *box = qobject_cast<QGroupBox *>(widget))
            text = box->title();
        else if (auto *edit = qobject_cast<QLineEdit *>(widget))
            text = edit->text();
        else if (auto *list = qobject_cast<DropDown *>(widget))
            text = list->currentText();
        // Label12 is the row without a caption: its text is not part of the design and is not
        // compared.
        if (row.caption)
            QCOMPARE(text, QString::fromUtf8(row.caption));
        if (auto *list = qobject_cast<DropDown *>(widget)) {
            QCOMPARE(list->isEditable(), row.editable);
            // Shown text and chosen entry are separate things: Combo21 shows a prompt while no
            // entry is chosen, hence -1 there too.
            QCOMPARE(list->listIndex(), -1);
            // A row without a list expects an empty drop-down. Combo2, for one, gets its entries
            // after a boat has been chosen.
            const QStringList items = row.items ? fixedLists.at(QString::fromUtf8(row.items)) : QStringList();
            QCOMPARE(Game::entries(list), items);
        }
        if (auto *list = qobject_cast<ListBox *>(widget))
            QCOMPARE(list->count(), 0);
        // Check1 is clear because the configuration above holds the default marker; with 0.01 the
        // load would have ticked it.
        if (auto *box = qobject_cast<CheckBox *>(widget))
            QCOMPARE(box->value(), 0);
        if (row.fontFamily) {
            QCOMPARE(widget->font().families().value(0), QString::fromUtf8(row.fontFamily));
            QCOMPARE(widget->font().pointSizeF(), row.fontPoints);
            QCOMPARE(widget->font().weight(), QFont::Normal);
        }
        ++checkedControls;
    }
    // Guards against a later change to the loop that skips rows without anyone noticing.
    QCOMPARE(checkedControls, int(std::size(controls)));
    QVERIFY(w->findChild<WebView *>("WebBrowser1"));
    // The fifth entry of the 11-boat list is not that of the 8-boat lists.
    QCOMPARE(w->page<BoatPage>()->ui()->Combo1->itemText(4), QString("VIIC/41"));
    QCOMPARE(w->page<BoatPage>()->ui()->Combo16->itemText(4), QString("IXB"));
}

// Measures each text in the font its widget really uses and compares it with the room the control
// gives it. The result depends on the fonts of the machine.
void TestWindow::textsFitTheirControls()
{
    // On a Linux desktop with Noto CJK fonts no text is cut off, and no
    // label's text runs into a control beside it. The check boxes' own
    // captions are cut off by design: their labels stand beside them.
    Game game(Fixtures::smallCfg("-0.0000003"));
    Form1 *w = game.open();
    // A page laid out by a layout has its sizes once it has been shown.
    for (int i = w->ui()->SSTab1->count() - 1; i >= 0; --i) {
        // Counting down leaves tab 0 in front, the one the window opens with.
        w->ui()->SSTab1->setCurrentIndex(i);
        // Layouts are applied through events, so these have to be delivered before any width is
        // read.
        QCoreApplication::processEvents();
    }
    // Faults are collected and reported together, so one run names every text that does not fit.
    QStringList faults;
    for (QWidget *widget : w->findChildren<QWidget *>()) {
        QString text;
        int room = widget->width();
        auto *label = qobject_cast<QLabel *>(widget);
        // A label directly inside a WebView shows the view's own note and not a designed caption.
        // It falls through the chain with an empty text and is skipped below.
        if (label && !qobject_cast<WebView *>(widget->parentWidget()))
            text = label->text();
        else if (auto *button = qobject_cast<QPushButton *>(widget)) {
            text = button->text();
            // The frame takes some of the width: a button 33 pixels wide, as Command7 is, leaves
            // 29 for its caption.
            room -= 4;
        } else if (auto *box = qobject_cast<QGroupBox *>(widget)) {
            text = box->title();
            // A group box's title gets 16 pixels less than the box: Frame1 with 169 leaves 153.
            room -= 16;
        }
        if (text.isEmpty())
            continue;
        const int advance = QFontMetrics(widget->font()).horizontalAdvance(text);
        if (advance > room)
            faults << widget->objectName() + " is cut off";
        if (!label)
            continue;
        // Labels draw their text left-aligned and centred in height; a pixel
        // of side bearing is not ink.
        const int textHeight = QFontMetrics(widget->font()).height();
        // The rectangle of the text, not of the label. Label3 covers 8 to 81 and so overlaps
        // Combo3, which starts at 72, and this is no fault as long as the text ends before it. In
        // height, a text of 13 pixels in a label of 17 starts (17 - 13) / 2 = 2 below the label's
        // top.
        const QRect inked = QRect(widget->x(), widget->y() + (widget->height() - textHeight) / 2, advance, textHeight)
                                .adjusted(1, 1, -1, -1);
        // Siblings have the same parent and so the same coordinates, which lets their geometry be
        // compared directly.
        for (QObject *sibling : widget->parentWidget()->children()) {
            auto *other = qobject_cast<QWidget *>(sibling);
            // isHidden() and not isVisible(): with tab 0 in front, controls on the other tabs are
            // not visible, but they still have to be checked. Overlapping labels are not reported.
            if (other && other != widget && !other->isHidden() && !qobject_cast<QLabel *>(other) &&
                other->geometry().intersects(inked))
                faults << widget->objectName() + " runs into " + other->objectName();
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(", ")));
}

// Checks which entries of the careers folder reach the drop-down, and what it says when there are
// none.
void TestWindow::careerListing()
{
    Game game(Fixtures::smallCfg("-0.0000003"));
    const QString careers = game.settings().careersDir;
    // One entry of each sort: two real folders, a dot folder, a plain file and a link. Only the
    // real folders may be listed.
    QVERIFY(QDir().mkpath(careers + "/Alpha"));
    QVERIFY(QDir().mkpath(careers + "/王海"));
    QVERIFY(QDir().mkpath(careers + "/.hidden"));
    // Lies beside the careers folder, not in it. It gives the link below an existing folder as its
    // target, so the link is left out for being a link and not for being broken.
    QVERIFY(QDir().mkpath(careers + "/../elsewhere"));
    QVERIFY(Fixtures::writeFile(careers + "/B.cfg", "x"));
    QVERIFY(QFile::link(careers + "/../elsewhere", careers + "/Linked"));
    Form1 *w = game.open();
    QCOMPARE(Game::entries(w->page<CareerPage>()->ui()->Combo15), (QStringList{"Alpha", "王海"}));
    QCOMPARE(w->page<CareerPage>()->ui()->Combo15->listIndex(), -1);
    // Filled but still disabled: finding careers does not by itself open the list to the player.
    QVERIFY(!w->page<CareerPage>()->ui()->Combo15->isEnabled());
    QCOMPARE(w->careersFolder(), QDir::cleanPath(careers)); // a plain folder, joined by name
    QVERIFY(w->page<CareerPage>()->ui()->Combo15->toolTip().contains(QDir::toNativeSeparators(careers)));

    // Where nothing is found, the list says where it looked.
    Game none(Fixtures::smallCfg("-0.0000003"));
    // A second game whose careers folder was not created, with its own window.
    Form1 *empty = none.open();
    QCOMPARE(empty->page<CareerPage>()->ui()->Combo15->count(), 0);
    QVERIFY(empty->page<CareerPage>()->ui()->Combo15->toolTip().startsWith("存档文件夹不存在"));
    QVERIFY(empty->page<CareerPage>()->ui()->Combo15->toolTip().contains("--careers-dir"));

    // A missing folder and a null path both give an empty list, so callers need no check
    // beforehand.
    QCOMPARE(Documents::listCareers(careers + "/missing/"), QStringList());
    QCOMPARE(Documents::listCareers(QString()), QStringList());
}

// A game folder the editor may not write in is found at start: the player is
// told once which folder and why, the pages only show, and a change is
// refused with the folder named before anything is written.
void TestWindow::aGameThatCannotBeWrittenOnlyShows()
{
    // The folder is made unwritable before the window starts, differently per system. After that
    // both branches share the same checks, with the expected reason and choices kept in why and
    // choices.
    Game::quietOffscreenPlatform();
    QTemporaryDir dir;
    const QString gameDir = dir.filePath("game"), careers = dir.filePath("careers");
    // An empty return means the folder was written; otherwise the comparison prints the text that
    // came back.
    QCOMPARE(DemoData::writeGameFolder(gameDir, careers), QString());
    const QString cfgFolder = GamePaths::resolve(gameDir, "data/Cfg");
#ifdef Q_OS_WIN
    // Under Program Files only an administrator may add a file: the system
    // answers the probe with "access denied" (5), as a test cannot make it.
    QVERIFY(FaultHook::install("fail:1:5:open:" + cfgFolder.toUtf8() + "/.saltmere-probe"));
    const QString why = "需要管理员权限才能写入";
    const QStringList choices{"以管理员身份重新启动", "选择其他游戏目录", "只查看"};
    // A guard for the end of the scope: the pointer is only there to be non-null, so that the
    // deleter runs, and dir itself is not freed by it. The hook is removed even when a failing
    // check leaves the function early.
    const std::unique_ptr<void, std::function<void(void *)>> restore(&dir, [](void *) { FaultHook::install({}); });
#else
    // Kept so that the guard below can put back exactly what was there.
    const QFile::Permissions writable = QFileInfo(cfgFolder).permissions();
    // Read and execute without write: files in the folder can still be opened, but none can be
    // added, renamed or removed.
    QVERIFY(QFile::setPermissions(cfgFolder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                 QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    const QString why = "文件夹是只读的";
    const QStringList choices{"选择其他游戏目录", "只查看"};
    // Used as a guard, not as an owner. Being declared after dir, it runs first, so the folder is
    // writable again when QTemporaryDir removes its contents.
    const std::unique_ptr<void, std::function<void(void *)>> restore(
        &dir, [&](void *) { QFile::setPermissions(cfgFolder, writable); });
#endif
    // Taken after the permissions were changed and before the window opens, so it covers the
    // start-up as well as the refused click.
    const auto before = Fixtures::snapshot(gameDir);
    Settings settings;
    settings.gameDir = gameDir;
    settings.careersDir = careers;
    RecordingMessageBoxes boxes;
    std::unique_ptr<QWidget> shown(Form2_Load(settings, boxes));
    auto *w = qobject_cast<Form1 *>(shown.get());
    QVERIFY(w);
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown[0].title, QString("注意"));
    QVERIFY2(boxes.shown[0].prompt.contains(QDir::toNativeSeparators(cfgFolder) + "：" + why),
             qPrintable(boxes.shown[0].prompt));
    // The order counts. On Windows one more choice stands in front, to start again as
    // administrator.
    QCOMPARE(boxes.shown[0].choices, choices);
    // Shown as the file holds it.
    QCOMPARE(w->page<WeaponsPage>()->ui()->Check1->value(), 0);

    // Clicked as the player would, which would normally switch the fatigue system off in the file.
    QVERIFY(clickOnItsPage(w, w->page<WeaponsPage>()->ui()->Check1));
    QCOMPARE(boxes.shown.size(), 2);
    QCOMPARE(boxes.shown[1].title, QString("错误"));
    QVERIFY2(boxes.shown[1].prompt.contains("只能查看") && boxes.shown[1].prompt.contains(QDir::toNativeSeparators(cfgFolder)),
             qPrintable(boxes.shown[1].prompt));
    // The box goes back to what the file holds, since the change was refused; a box left ticked
    // would show a state that does not exist.
    QCOMPARE(w->page<WeaponsPage>()->ui()->Check1->value(), 0);
    QVERIFY(Fixtures::snapshot(gameDir) == before);
}

// A writable game shows no box at all.
void TestWindow::aWritableGameShowsNoBox()
{
    Game::quietOffscreenPlatform();
    QTemporaryDir dir;
    Settings settings;
    settings.gameDir = dir.filePath("game");
    settings.careersDir = dir.filePath("careers");
    QCOMPARE(DemoData::writeGameFolder(settings.gameDir, settings.careersDir), QString());
    RecordingMessageBoxes quiet;
    std::unique_ptr<QWidget> fine(Form2_Load(settings, quiet));
    // The main window and not the error window: without this, an empty list of boxes would also
    // fit a start that found no game.
    QVERIFY(qobject_cast<Form1 *>(fine.get()));
    QCOMPARE(quiet.shown.size(), 0);
}

// Covers the ways a list can change: filled by code, chosen by index, set by text, and chosen by
// the player. What differs is whether the handler runs, and a handler that runs shows as a write.
void TestWindow::listsRunHandlersOnlyWhenChosen()
{
    Game game(Fixtures::smallCfg("-0.0000003"));
    Form1 *w = game.open();
    Ui::BoatPage *ui = w->page<BoatPage>()->ui();
    TorpedoPanel *page = w->page<BoatPage>()->torpedo();
    // VIIC is entry 3 of the 11-boat list, which matches the section SUBMARINE_AMMO3 in the writes
    // expected below.
    QVERIFY(game.choose(ui->Combo1, "VIIC"));
    QVERIFY(game.choose(ui->Combo2, "1939"));
    // Drops whatever the two choices wrote. takeWrites() empties the list, so later checks see new
    // writes alone.
    game.takeWrites();

    // Emptying and adding run nothing and choose nothing.
    page->P1(3);
    QCOMPARE(Game::entries(ui->Combo3), (QStringList{"第1鱼雷管", "第2鱼雷管", "第3鱼雷管"}));
    QCOMPARE(ui->Combo3->listIndex(), -1);
    QVERIFY(!ui->Combo4->isEnabled());
    page->P2(0);
    QCOMPARE(ui->Combo5->count(), 0);

    // Choosing in code runs the handler before the call returns.
    ui->Combo14->setListIndex(6);
    // Index 6 of the list counting from 1 is "7", so seven entries appear and 7 is written.
    QCOMPARE(ui->Combo5->count(), 7);
    QCOMPARE(game.takeWrites().value(0), QString("SUBMARINE_AMMO3/ForeResIntern=7"));

    // A pick-only list's text chooses the entry; an unknown text chooses none.
    ui->Combo14->setText("9");
    QCOMPARE(ui->Combo5->count(), 9);
    game.takeWrites();
    ui->Combo14->setText("16");
    // The list ends at 15, so "16" matches nothing: the earlier choice is cleared and no handler
    // runs.
    QCOMPARE(ui->Combo14->listIndex(), -1);
    QCOMPARE(game.takeWrites(), QStringList());

    // An editable list's text only shows.
    ui->Combo4->setText("T II (g7e)");
    QCOMPARE(ui->Combo4->text(), QString("T II (g7e)"));
    QCOMPARE(game.takeWrites(), QStringList());

    // The player's choice of the entry already chosen runs the handler again, once.
    QVERIFY(game.choose(ui->Combo17, "2"));
    // count() and not equality, because a choice may write other keys too. As the list is emptied
    // each time, the second 1 belongs to the second choice alone.
    QCOMPARE(game.takeWrites().count("SUBMARINE_AMMO3/ForeResExtern=2"), 1);
    QVERIFY(game.choose(ui->Combo17, "2"));
    QCOMPARE(game.takeWrites().count("SUBMARINE_AMMO3/ForeResExtern=2"), 1);
}

// Unlike the player's choice in a list, setting the box to the value it already has does nothing.
// The sequence is 0 on 0, then 0 to 1, then 1 on 1, and only the middle step may write.
void TestWindow::checkBoxRunsHandlerOnlyOnChange()
{
    Game game(Fixtures::smallCfg("-0.0000003"));
    Form1 *w = game.open();
    w->page<WeaponsPage>()->ui()->Check1->setValue(0);
    QCOMPARE(game.takeWrites(), QStringList());
    w->page<WeaponsPage>()->ui()->Check1->setValue(1);
    QVERIFY(game.takeWrites().contains("FATIGUE_COEF/SpecificFactor60=-5"));
    w->page<WeaponsPage>()->ui()->Check1->setValue(1);
    QCOMPARE(game.takeWrites(), QStringList());
}

// Answers the next modal box once it shows, looking for five seconds at
// most: a box that never shows fails the test (`*seen` stays false), and one
// left open is closed, so the test ends rather than hangs.
void whenBoxShows(bool *seen, std::function<void(QMessageBox *)> answer)
{
    // A modal box blocks its caller, so the answer has to come from a timer that the box's own
    // event loop serves. Call this before showing the box. Timer and clock are on the heap because
    // they outlive this function, and seen has to stay valid until the poll is over.
    auto *poll = new QTimer;
    auto *clock = new QElapsedTimer;
    clock->start();
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [=] {
        // Null, or some other widget, until the box is up; both mean another look in 10 ms.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box && box->isVisible()) {
            *seen = true;
            // The answer usually clicks a button, which closes the box, so box is not used after
            // this call.
            answer(box);
        } else if (clock->elapsed() < 5000) {
            // Leaves before the clean-up below, which keeps the timer running for the next look.
            return;
        } else {
            // Time is up. Boxes that are open without being the active modal widget are closed
            // with Cancel, so a blocked show() returns.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *open = qobject_cast<QMessageBox *>(w); open && open->isVisible())
                    open->done(QMessageBox::Cancel);
        }
        poll->stop();
        // Not deleted directly, because this code is running inside the timer's own signal.
        poll->deleteLater();
        // Possible only because the timer has been stopped: another timeout would read the clock
        // again.
        delete clock;
    });
    poll->start();
}

// Checks the real boxes first, then the recording double the other tests rely on.
void TestWindow::messageBoxShowsLinesAndAnswers()
{
    WidgetMessageBoxes boxes;
    QString text;
    bool noIcon = false;
    int buttons = 0;
    bool seen = false;
    whenBoxShows(&seen, [&](QMessageBox *box) {
        text = box->text();
        noIcon = box->icon() == QMessageBox::NoIcon;
        buttons = box->buttons().size();
        box->button(QMessageBox::Cancel)->click();
    });
    // The text parts its lines with a carriage return, and the box has to show a line feed
    // instead, as compared below.
    const auto answer = boxes.show(nullptr, "第一行\r第二行", "注意", MessageBoxes::Buttons::OkCancel);
    QVERIFY(seen);
    QCOMPARE(answer, MessageBoxes::Answer::Cancel);
    QCOMPARE(text, QString("第一行\n第二行"));
    QVERIFY(noIcon);
    QCOMPARE(buttons, 2);

    // Reset, or the first box would vouch for the second.
    seen = false;
    whenBoxShows(&seen, [&](QMessageBox *box) {
        buttons = box->buttons().size();
        box->button(QMessageBox::Ok)->click();
    });
    QCOMPARE(boxes.show(nullptr, "修改成功", "注意", MessageBoxes::Buttons::Ok), MessageBoxes::Answer::Ok);
    QVERIFY(seen);
    QCOMPARE(buttons, 1);

    RecordingMessageBoxes recording;
    recording.setNextAnswer(MessageBoxes::Answer::Cancel);
    QCOMPARE(recording.show(nullptr, "a", "b", MessageBoxes::Buttons::OkCancel), MessageBoxes::Answer::Cancel);
    // The answer set above held for one box; after that the recorder answers Ok again.
    QCOMPARE(recording.show(nullptr, "a", "b", MessageBoxes::Buttons::OkCancel), MessageBoxes::Answer::Ok);
}

// Works on a Workspace without a window. A Scope is one action: changes are gathered in it and
// saved before a message is shown or when the action ends, so a success message can still turn
// into an error.
void TestWindow::failedSaveReplacesTheSuccessMessage()
{
    // One action: read, change, then the save fails before the message.
    QTemporaryDir dir;
    QVERIFY(Fixtures::writeFile(dir.filePath("data/Cfg/basic.cfg"), Fixtures::smallCfg("0.01")));
    RecordingMessageBoxes boxes;
    GameEdit edit(ProfileSession(dir.path(), *CodePage::byName("GBK"), programFolders()));
    Workspace ws(edit, boxes, nullptr);
    {
        Workspace::Scope action(ws);
        QCOMPARE(ws.edit().get("FATIGUE_COEF", "SpecificFactor60", GameFiles::basicCfg), QString("0.01"));
        // Succeeds although nothing has reached the disk yet.
        QVERIFY(ws.edit().set("FATIGUE_COEF", "SpecificFactor60", "-5", GameFiles::basicCfg).ok());
        // Putting a file in the folder's place makes the save fail for any user, root included,
        // which taking away permissions would not.
        QVERIFY(QDir(dir.filePath("data/Cfg")).removeRecursively());
        QVERIFY(Fixtures::writeFile(dir.filePath("data/Cfg"), "a file where the folder was"));
        QCOMPARE(ws.MsgBox("修改成功", "注意"), MessageBoxes::Answer::Cancel);
        QVERIFY(ws.failed());
        // Once an action has failed, its later changes are refused, and the message after this one
        // is not shown: the count below stays at 1.
        QVERIFY(ws.edit().set("FATIGUE_COEF", "BadWeather0", "0", GameFiles::basicCfg).failed());
        ws.MsgBox("恭喜", "修改器");
    }
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown[0].title, QString("错误"));
    QVERIFY(boxes.shown[0].prompt.contains("basic.cfg"));
    // The next action starts afresh.
    QVERIFY(!ws.failed());
    // The file has to go first, or the folder of the same name could not be created again.
    QVERIFY(QFile::remove(dir.filePath("data/Cfg")));
    QVERIFY(Fixtures::writeFile(dir.filePath("data/Cfg/basic.cfg"), Fixtures::smallCfg("0.01")));
    // Each its own action, as a handler's: the write is saved before the read.
    {
        Workspace::Scope action(ws);
        QVERIFY(ws.edit().set("FATIGUE_COEF", "BadWeather0", "0", GameFiles::basicCfg).ok());
    }
    {
        Workspace::Scope action(ws);
        QCOMPARE(ws.edit().get("FATIGUE_COEF", "BadWeather0", GameFiles::basicCfg), QString("0"));
    }
}

// While another writer holds the game, an action of the window waits, then
// shows who is in the way in its box and changes nothing; once the other
// lets go, the next action goes ahead.
void TestWindow::anotherWriterIsShownInTheBox()
{
    QTemporaryDir dir;
    const QString cfg = dir.filePath("game/data/Cfg/basic.cfg");
    QVERIFY(Fixtures::writeFile(cfg, Fixtures::smallCfg("0.01")));
    RecordingMessageBoxes boxes;
    GameEdit edit(ProfileSession(dir.filePath("game"), *CodePage::byName("GBK"), StorageFolders(dir.filePath("data"))));
    // The edit claims both folders under one lock. The other writer below holds just the careers
    // folder, and sharing one of the two is enough to keep this edit out.
    edit.lockFolders({dir.filePath("game"), dir.filePath("careers")}, "saltmere-edit（窗口）", dir.filePath("locks"));
    Workspace ws(edit, boxes, nullptr);
    auto other = GameLock::take(dir.filePath("locks"), {dir.filePath("careers")}, "saltmere-edit fatigue off");
    QVERIFY(other);
    {
        Workspace::Scope action(ws);
        QVERIFY(ws.edit().set("FATIGUE_COEF", "SpecificFactor60", "-5", GameFiles::basicCfg).failed());
    }
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown[0].title, QString("错误"));
    const QString prompt = boxes.shown[0].prompt;
    QVERIFY2(prompt.contains("另一个修改器正在修改 " + QDir::toNativeSeparators(dir.filePath("careers"))), qPrintable(prompt));
    // Both writers live in this test's process, so the process named in the box is the test's own.
    QVERIFY2(prompt.contains(QStringLiteral("进程 %1").arg(QCoreApplication::applicationPid())), qPrintable(prompt));
    QVERIFY2(prompt.contains("saltmere-edit fatigue off"), qPrintable(prompt));
    QCOMPARE(Fixtures::readFile(cfg), Fixtures::smallCfg("0.01"));
    // Nothing is reset in the workspace: the next action tries for the lock again by itself.
    other->release();
    {
        Workspace::Scope action(ws);
        QVERIFY(ws.edit().set("FATIGUE_COEF", "SpecificFactor60", "-5", GameFiles::basicCfg).ok());
    }
    // Still the one box from the refused action, so the successful one was silent.
    QCOMPARE(boxes.shown.size(), 1);
    {
        Workspace::Scope action(ws);
        QCOMPARE(ws.edit().get("FATIGUE_COEF", "SpecificFactor60", GameFiles::basicCfg), QString("-5"));
    }
}

// The demo folder serves other tests as a game, so its parts have to fit together: packs against
// their blocks, the backup against the configuration, and the data against what the window reads.
void TestWindow::demoGameFolder()
{
    QTemporaryDir dir;
    const QString gameDir = dir.filePath("game"), careers = dir.filePath("careers");
    QCOMPARE(DemoData::writeGameFolder(gameDir, careers), QString());
    for (const Pack &pack : PackLayout::packs()) {
        qint64 total = 0;
        for (const PackBlock &block : pack.blocks) {
            // Blocks have to follow one another without gap or overlap: sizes of 100 and 50 would
            // need offsets 0 and 100 and a pack of 150 bytes.
            QCOMPARE(qint64(block.offset), total);
            total += block.size();
            QCOMPARE(QFileInfo(GamePaths::resolve(gameDir, block.target)).size(), block.size());
        }
        QCOMPARE(QFileInfo(GamePaths::resolve(gameDir, pack.path)).size(), total);
    }
    const QByteArray cfg = Fixtures::readFile(gameDir + "/data/Cfg/basic.cfg");
    QCOMPARE(cfg.size(), DemoData::basicCfgSize);
    // The backup starts with a copy of the configuration; what follows in it is not compared.
    QCOMPARE(Fixtures::readFile(gameDir + "/bakset.dat").left(cfg.size()), cfg);
    // With CRLF line ends an empty line reads "\r\n\r\n", so two line feeds in a row would betray
    // bare ones.
    QVERIFY(cfg.contains("\r\n") && !cfg.contains("\n\n"));

    Settings settings;
    settings.gameDir = gameDir;
    settings.careersDir = careers;
    RecordingMessageBoxes boxes;
    // Built directly and loaded by hand, without the search and the write check of the start-up.
    Form1 w(settings, *CodePage::byName("GBK"), boxes);
    w.Form_Load();
    QCOMPARE(Game::entries(w.page<CareerPage>()->ui()->Combo15), (QStringList{"Lehmann", "王海"}));
    QCOMPARE(w.page<WeaponsPage>()->ui()->Check1->value(), 0);
    ProfileSession session(gameDir, *CodePage::byName("GBK"), programFolders());
    // Eleven sections, 0 to 10, as many as the longer boat list has entries. A missing key would
    // come back empty.
    for (int b = 0; b <= 10; ++b)
        QVERIFY(!session.get(QStringLiteral("SUBMARINE_AMMO%1").arg(b), "Year0", "./data/cfg/basic.cfg").isEmpty());
    // Again 0 to 10, as many as there are entries in the list of deck guns.
    for (int g = 0; g <= 10; ++g)
        QVERIFY(!session.get(QStringLiteral("AMMO_TYPE%1").arg(g), "Year", "./data/cfg/basic.cfg").isEmpty());
    QCOMPARE(session.get("EQUIP4", "name12", "./data/cfg/basic.cfg"), QString("实验雷达 C"));
    QCOMPARE(session.get("SPECIAL1", "year1", "./data/cfg/basic.cfg"), QString("1944"));
    QCOMPARE(session.get("init", "Patrols", careers + "/王海/patrols.cfg"), QString("12"));
    // Backslash and slash mixed in one path, which has to work on every system.
    QVERIFY(!session.get("CREW_MEMBER_0", "name", careers + "\\Lehmann/Crew_Career_10.cfg").isEmpty());
}

void TestWindow::updatePageFallsBackToALink()
{
    Game::quietOffscreenPlatform();
    // The function hands out a reference to a shared list, so the original is copied here and put
    // back below.
    const QStringList candidates = WebView::moduleCandidates();
    WebView::moduleCandidates() = {QDir::temp().filePath("no-such-folder/saltmere_webengine")};
    WebView view;
    view.navigate("https://example.invalid/feedback?a=1&b=2");
    QVERIFY(view.findChild<QLabel *>()->text().contains("example.invalid")); // before the page is shown
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Put back before the remaining checks, because a failing one leaves the function at once.
    WebView::moduleCandidates() = candidates;
    QVERIFY(!view.embedded());
    const QLabel *note = view.findChild<QLabel *>();
    QVERIFY(note->isVisible());
    QVERIFY(note->openExternalLinks());
    // The address stands in an HTML attribute, so its "&" has to appear as "&amp;"; put in raw,
    // the link's text would not be well-formed.
    QVERIFY2(note->text().contains("href=\"https://example.invalid/feedback?a=1&amp;b=2\""), qPrintable(note->text()));
#ifdef Q_OS_UNIX
    // Root gets the link whatever modules there are: no page without the sandbox.
    QCOMPARE(note->text().contains("root"), geteuid() == 0);
#endif
}

// Creates the QApplication that widgets need and runs the slots. The moc file has to be included
// after it because the class with Q_OBJECT is declared in this source and not in a header.
QTEST_MAIN(TestWindow)
#include "test_window.moc"
