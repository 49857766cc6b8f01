#pragma once

// What the tests of database waits share: the main window against the test server, the
// user's Esc, and a preview timed from the click.
#include "app/DataGrid.h"
#include "app/UPrincipal.h"
#include "app/Windows.h"
#include "support/WindowHarness.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

inline const QString cancelled = QString::fromUtf8("Operação cancelada pelo usuário.");

class DatabaseWaitTest : public WindowTest {
protected:
    // Presses Esc on the main window after `ms`, as the user would during a wait.
    void pressEscAfter(int ms, QWidget* window = nullptr)
    {
        QTimer::singleShot(ms, [this, window] { QTest::keyClick(window ? window : w, Qt::Key_Escape); });
    }

    // Runs "Visualizar" on a text and answers how long the click took, in ms.
    qint64 preview(const QString& sql)
    {
        setQueryText(sql);
        QElapsedTimer clock;
        clock.start();
        w->bt_consultar->click();
        return clock.elapsed();
    }

    QString gridFirstValue() const
    {
        const QAbstractItemModel* model = w->DBGrid1->model();
        return model->rowCount() > 0 ? model->index(0, 0).data().toString() : QString();
    }
};
