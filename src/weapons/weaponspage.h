#pragma once

#include "ui/page.h"

#include <memory>

namespace Ui {
class WeaponsPage;
}
class DeckGunPanel;
class FatiguePanel;

// The "武器" tab: deck guns (Frame5), torpedo power (Frame7), hull armour
// (Frame8) and the crew fatigue switch (Frame6).
class WeaponsPage : public Page {
    Q_OBJECT
public:
    explicit WeaponsPage(const PageContext &context, QWidget *parent = nullptr);
    ~WeaponsPage() override;

    Ui::WeaponsPage *ui() const { return m_ui.get(); }
    DeckGunPanel *deckGun() const { return m_deckGun; }

    // The fatigue switch follows the file's marker, writing when it changes.
    void load() override;
    void reload() override;
    QStringList shownFiles() const override;

    void Combo20_Click();
    void Command12_Click();
    void Command11_Click();
    void Command5_Click();
    void Command6_Click();

private:
    std::unique_ptr<Ui::WeaponsPage> m_ui;
    Workspace &m_ws;
    DeckGunPanel *m_deckGun;
    FatiguePanel *m_fatigue;
};
