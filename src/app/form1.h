#pragma once

#include "ui/workspace.h"
#include "host/settings.h"
#include "storage/folders.h"

#include <QWidget>

#include <memory>

namespace Ui {
class Form1;
}
class QTimer;
class TorpedoPage;
class DeckGunPage;
class EquipmentPage;
class FatiguePage;
class CareerPage;
class UpgradePage;
class BackupPage;
class BackupStore;

// The main window: four pages of editors over the game's files.
class Form1 : public QWidget {
    Q_OBJECT
public:
    Form1(const Settings &settings, const CodePage &codePage, MessageBoxes &boxes, QWidget *parent = nullptr);
    ~Form1() override;

    void Form_Load();
    // One tick of Timer1: counts the seconds since load, up to 101.
    void Timer1_Timer();

    Ui::Form1 *ui() const { return m_ui.get(); }
    Workspace &workspace() { return m_workspace; }
    QTimer *Timer1() const { return m_timer; }

    QString careersFolder() const { return CareersFolder; }
    qint32 timerTicks() const { return TimerTicks; }

    TorpedoPage *torpedo() const { return m_torpedo; }
    DeckGunPage *deckGun() const { return m_deckGun; }
    EquipmentPage *equipment() const { return m_equipment; }
    FatiguePage *fatigue() const { return m_fatigue; }
    CareerPage *career() const { return m_career; }
    BackupPage *backups() const { return m_backupPage; }

    // After an action changed files: every page shows what they now hold,
    // for the choices on screen, and nothing is written.
    void reloadPages();

private:
    void applyDesignFonts();

    QString CareersFolder;
    qint32 TimerTicks = 0;

    std::unique_ptr<Ui::Form1> m_ui;
    Settings m_settings;
    StorageFolders m_folders; // journals, locks and backups: made once for the window
    std::unique_ptr<BackupStore> m_backups;
    Workspace m_workspace;
    QTimer *m_timer;
    TorpedoPage *m_torpedo;
    DeckGunPage *m_deckGun;
    EquipmentPage *m_equipment;
    FatiguePage *m_fatigue;
    CareerPage *m_career;
    UpgradePage *m_upgrades;
    BackupPage *m_backupPage;
};
