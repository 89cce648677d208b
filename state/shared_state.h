#pragma once

#include <QString>

namespace gal {

// The program-wide variables that the commands share instead of passing results to one
// another. One instance lives for the whole run, owned by the start-up routine.
struct SharedState {
    QString Path_Output;  // output folder, ending in "/" (empty without one)
    QString Nome_Output;  // file-name part of the output path
    QString Nome_Pagina;  // file name of the page: Nome_Output up to its first "." + ".htm"/".HTM"
    QString Path_Corrente;  // base folder left by the last picker
    int N_Elenco = 0;
    int Inizio_Pagina = 0;
    int Fine_Pagina = 0;
};

}  // namespace gal
