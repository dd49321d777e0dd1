#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class Form2;
}

// The start-up window, seen only when the program is not in the game's folder.
class Form2 : public QWidget {
    Q_OBJECT
public:
    explicit Form2(QWidget *parent = nullptr);
    ~Form2() override;

    Ui::Form2 *ui() const { return m_ui.get(); }

private:
    std::unique_ptr<Ui::Form2> m_ui;
};
