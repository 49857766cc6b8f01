#include "app/Windows.h"

#include "app/UPrincipal.h"
#include "pickers/UConsultas.h"
#include "pickers/UEmpresas.h"

namespace planivo {

TFPrinc* FPrinc = nullptr;
TFConsultas* FConsultas = nullptr;
TFEmpresa* FEmpresa = nullptr;

void createWindows(int porta)
{
    FPrinc = new TFPrinc(porta);
    FConsultas = new TFConsultas(*FPrinc);
    FEmpresa = new TFEmpresa(*FPrinc);
}

void destroyWindows()
{
    // The pickers go first: their result sets use the main window's connection.
    delete FConsultas;
    delete FEmpresa;
    delete FPrinc;
    FPrinc = nullptr;
    FConsultas = nullptr;
    FEmpresa = nullptr;
}

} // namespace planivo
