#pragma once

namespace planivo {

class TFPrinc;
class TFConsultas;
class TFEmpresa;

// The three windows: one instance each, alive from start to end, reachable from
// every part of the program.
extern TFPrinc* FPrinc;
extern TFConsultas* FConsultas;
extern TFEmpresa* FEmpresa;

// Creates the main window, then the two pickers, hidden. The port is fixed in the
// shipped program; tests pass their private server's.
void createWindows(int porta);
void destroyWindows();

} // namespace planivo
