#pragma once
#include "privileges/MappingReader.h"
#include "ui/Controls.h"
#include <functional>

class QLabel;
class QPushButton;
class TAdvStringGrid;
class TPrivilegeSession;

// The mappings a database is under, its own and the server's global ones:
// whom each turns into whom and what that does, with a drop and a simple
// create. Each change runs at once and commits by itself (the server
// applies a global mapping only at commit; no savepoint takes it back).
class TForm_Mapowania : public TForm {
    Q_OBJECT
public:
    explicit TForm_Mapowania(QWidget *owner);
    ~TForm_Mapowania() override;

    // Reads the mappings anew; runs at showing and after each change.
    std::function<TMappingReading()> OnLoad;
    // Runs one statement (CREATE or DROP MAPPING) and commits it.
    std::function<void(const QString &statement)> OnChange;

    QLabel *lblInfo;
    TAdvStringGrid *SGM;
    QPushButton *btnNowe, *btnUsun, *btnZamknij;
    TMappingReading Reading;

    // Shows the mappings of `session`'s database, each change through it.
    static void ShowFor(QWidget *owner, TPrivilegeSession &session);

    void Reload();
    // Asks, then drops the mapping of grid row `row`.
    void DropRow(int row);
    void CreateNew();

protected:
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const TMapping *MappingAt(int row) const;
};
