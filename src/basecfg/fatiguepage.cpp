#include "fatiguepage.h"

#include "ui/workspace.h"
#include "profile/numbers.h"
#include "replace/packlayout.h"
#include "ui_form1.h"

namespace {
const QString section = QStringLiteral("FATIGUE_COEF");

QStringList pairKeys(const char *prefix, int fromI = 0, int toI = 11)
{
    QStringList keys;
    for (int i = fromI; i <= toI; ++i)
        for (int j = 0; j <= 1; ++j)
            keys << QLatin1String(prefix) + QString::number(i) + QString::number(j);
    return keys;
}

QStringList weatherKeys()
{
    QStringList keys;
    for (int i = 0; i <= 11; ++i)
        keys << QStringLiteral("BadWeather") + QString::number(i);
    return keys;
}

struct Default {
    const char *key;
    const char *value;
};
// Written whether the keys exist or not.
const Default defaults[] = {
    {"SpecificFactor00", "0.01"},        {"SpecificFactor10", "0.01"},        {"SpecificFactor11", "0.01"},
    {"SpecificFactor20", "0.01"},        {"SpecificFactor21", "0.01"},        {"SpecificFactor30", "0.01"},
    {"SpecificFactor31", "0.00075"},     {"SpecificFactor40", "0.00075"},     {"SpecificFactor41", "0.01"},
    {"SpecificFactor50", "0.045"},       {"SpecificFactor51", "0.045"},       {"SpecificFactor60", "-0.0000003"},
    {"SpecificFactor61", "-0.0000003"},  {"SpecificFactor70", "-0.0000003"},  {"SpecificFactor71", "-0.0000003"},
    {"SpecificFactor80", "0.045"},       {"SpecificFactor81", "0.045"},       {"SpecificFactor90", "0.05"},
    {"SpecificFactor100", "0.05"},       {"SpecificFactor110", "0.02"},       {"SpecificFactor111", "0.02"},
    {"BadWeather1", "0.001"},            {"BadWeather2", "0.001"},            {"BadWeather4", "0.001"},
    {"BadWeather11", "0"},
};
} // namespace

FatiguePage::FatiguePage(Ui::Form1 *ui_, Workspace &ws, std::function<qint32()> timerTicks, QObject *parent)
    : QObject(parent), ui(ui_), m_ws(ws), m_timerTicks(std::move(timerTicks))
{
    ws.on(ui->Check1, &CheckBox::clickEvent, this, &FatiguePage::Check1_Click);
    ws.on(ui->Command1, &QPushButton::clicked, this, &FatiguePage::Command1_Click);
}

bool FatiguePage::rewriteExisting(const QStringList &keys, const QString &value)
{
    for (const QString &key : keys) {
        if (m_ws.GetINI(section, key, GameFiles::basicCfg).isEmpty())
            continue;
        if (!m_ws.WriteINI(section, key, value, GameFiles::basicCfg))
            return false;
    }
    return true;
}

bool FatiguePage::fatigueOff()
{
    return rewriteExisting(pairKeys("RegularFactor"), QStringLiteral("0.00")) &&
           rewriteExisting(pairKeys("SpecificFactor"), QStringLiteral("0.00")) &&
           rewriteExisting(weatherKeys(), QStringLiteral("0.00")) &&
           rewriteExisting(pairKeys("SpecificFactor", 6, 7), QStringLiteral("-5"));
}

bool FatiguePage::fatigueDefault()
{
    if (!rewriteExisting(weatherKeys(), QStringLiteral("0.02")) ||
        !rewriteExisting(pairKeys("RegularFactor"), QStringLiteral("0.001")))
        return false;
    for (const Default &d : defaults)
        if (!m_ws.WriteINI(section, QLatin1String(d.key), QLatin1String(d.value), GameFiles::basicCfg))
            return false;
    return true;
}

void FatiguePage::Check1_Click()
{
    const bool off = ui->Check1->value() == 1;
    if (!(off ? fatigueOff() : fatigueDefault())) {
        // The file kept its state; so does the box (without running this again).
        ui->Check1->setChecked(!off);
        return;
    }
    if (!off)
        m_ws.MsgBox(QStringLiteral("已经恢复默认的疲劳度"), QStringLiteral("修改器"));
    else if (m_timerTicks() >= 3) // silent while the window is still loading
        m_ws.MsgBox(QStringLiteral("恭喜你现在船员不会疲劳了"), QStringLiteral("修改器"));
}

void FatiguePage::followMarker()
{
    const auto marker = Numbers::parseNumber(
        m_ws.GetINI(section, QStringLiteral("SpecificFactor60"), GameFiles::basicCfgLower));
    if (marker)
        ui->Check1->setValue(*marker == -3e-07 ? 0 : 1);
}

void FatiguePage::Command1_Click()
{
    if (m_ws.MsgBox(QStringLiteral("您确定要恢复默认的Basic.cfg文件么？"), QStringLiteral("注意"),
                    MessageBoxes::Buttons::OkCancel) != MessageBoxes::Answer::Ok) {
        m_ws.MsgBox(QStringLiteral("以放弃"), QStringLiteral("修改器"));
        return;
    }
    if (m_ws.replaceFromPack(QStringLiteral("./bakset.dat"), {PackLayout::defaults[0]}))
        followMarker(); // reads, and the fatigue handler writes, the restored file
}
