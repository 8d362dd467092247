#pragma once
#include "accounts/FootprintReader.h"
#include "ui/Controls.h"
#include <functional>

class QLabel;
class QPushButton;
class TAdvStringGrid;

// One account's access across the known databases: per database whether it
// opened and what the account holds there. A double click opens the
// privileges window on that database with the account selected.
class TForm_DostepKonta : public TForm {
    Q_OBJECT
public:
    // `inactive`: the account cannot log in, so it uses none of what it holds.
    TForm_DostepKonta(QWidget *owner, const QString &account, TFootprintReading reading, bool inactive = false);
    ~TForm_DostepKonta() override;

    QLabel *lblInfo;
    TAdvStringGrid *SGK;
    QPushButton *btnZamknij;
    // Asked to open the privileges window on a database.
    std::function<void(const QString &database)> OnOpenDatabase;
    const TFootprintReading &Reading() const { return reading; }

private:
    QString account;
    TFootprintReading reading;
    bool inactive = false;
    void Fill();
    void Open(int row);
};
