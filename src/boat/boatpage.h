#pragma once

#include "ui/page.h"

#include <memory>

namespace Ui {
class BoatPage;
}
class TorpedoPanel;
class EquipmentPanel;

// The "潜艇" tab: each boat type's torpedo loadout, the equipment dates
// (Frame4), the surface speed (Frame10), and putting the default base
// configuration back.
class BoatPage : public Page {
    Q_OBJECT
public:
    explicit BoatPage(const PageContext &context, QWidget *parent = nullptr);
    ~BoatPage() override;

    Ui::BoatPage *ui() const { return m_ui.get(); }
    TorpedoPanel *torpedo() const { return m_torpedo; }
    EquipmentPanel *equipment() const { return m_equipment; }

    void reload() override;
    QStringList shownFiles() const override;

    void Combo16_Click();
    void Command7_Click();
    void Command8_Click();
    // Puts the default base configuration back from the pack beside the game;
    // the fatigue switch (武器) then follows the restored file's marker.
    void Command1_Click();

private:
    std::unique_ptr<Ui::BoatPage> m_ui;
    PageContext m_context;
    TorpedoPanel *m_torpedo;
    EquipmentPanel *m_equipment;
};
