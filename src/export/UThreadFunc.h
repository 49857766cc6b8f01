#pragma once

#include <QThread>

namespace planivo {

class TFPrinc;

// The export worker: its only work is to hand the export routine to the user-interface
// thread and wait until it has run to its end, closing message included.
class ThreadExpExcel : public QThread {
    Q_OBJECT
public:
    explicit ThreadExpExcel(TFPrinc& principal);

    // Rows written so far in this export.
    qint32 Contador = 0;

    // The export routine; runs on the user-interface thread.
    void Texporta_excel();

protected:
    void run() override; // Execute

private:
    TFPrinc& m_principal;
};

} // namespace planivo
