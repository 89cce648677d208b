/*
 * Holds the window's layout as one constant table: each row gives a control's kind, text, font,
 * place in twips, tab position and links to other controls. The rows refer to each other by name,
 * through speaksOf for labels and parent for controls inside a frame, so renaming a control means
 * changing every row that mentions it. Row order matters as well, because controls are made in
 * that order: a frame has to come before its options, and what is drawn on top has to come after
 * what lies under it, as with Shape1 and its check boxes or the two banner labels.
 */
#include "window_layout.h"

namespace gal::layout {

// The list is built on the first call, and later calls return a reference to the same one, which
// lives until the program ends. The texts and names are views of string literals, so they stay
// valid without being copied. A view of a temporary string put in a row would dangle.
const QList<Control> &windowControls()
{
    // Rows are filled by position, in the order of Control's members, and members left out at the
    // end keep their defaults; an empty {} only holds a place so that a later member can be
    // reached. Positions count from the parent: Option3_0 at 120, 200 in Frame1 at 120, 6600 lies
    // near 240, 6800 of the window. Tab numbers run from 1 to 23 without repeats, independently of
    // row order. The step shown is the text, not the name's index: Label6_6 shows 5.
    static const QList<Control> controls = {
        // name, kind, text, face, left, top, width, height, tab, speaksOf, parent, look, selected, accessibleName
        {u"Label1", Kind::Caption, u"Cartella di input immagini", Face::Window, 120, 285, 1815, 255, 0, u"txtPATH_RICERCA"},
        {u"txtPATH_RICERCA", Kind::TextBox, u"", Face::Window, 1920, 240, 4215, 285, 1, {}, {}, Look::LightYellow},
        {u"Command7", Kind::Button, u"...", Face::Window, 6120, 240, 495, 280, 4, {}, {}, Look::Plain, false,
         u"Sfoglia cartella di input immagini"},
        {u"Label2", Kind::Caption, u"Ricerca files con estensione ", Face::Window, 120, 645, 2175, 255, 0, u"txtESTENSIONE"},
        {u"txtESTENSIONE", Kind::TextBox, u"*", Face::Window, 2280, 600, 615, 285, 2},
        {u"Label3", Kind::Hint, u" ( * per tutti i files) oppure (gif / jpg / bmp)", Face::Hint, 3075, 630, 3720, 255, 0,
         u"txtESTENSIONE"},
        {u"Label5", Kind::Caption, u"Nome file di output", Face::Window, 120, 1005, 1455, 255, 0, u"txtNOME_FILE_HTM"},
        {u"txtNOME_FILE_HTM", Kind::TextBox, u"", Face::Window, 1550, 960, 4575, 285, 3},
        {u"Command6", Kind::Button, u"...", Face::Window, 6120, 960, 495, 280, 5, {}, {}, Look::Plain, false,
         u"Sfoglia cartella del file di output"},
        {u"List1", Kind::FileList, u"", Face::Window, 120, 1320, 6510, 5325, 21, {}, {}, Look::Plain, false, u"Elenco files"},
        {u"Frame1", Kind::Frame, u"", Face::Window, 120, 6600, 2580, 495, 0, {}, {}, Look::Plain, false, u"Selezione"},
        {u"Option3_0", Kind::Option, u"Selez.tutti", Face::Window, 120, 200, 1215, 195, 22, {}, u"Frame1"},
        {u"Option3_1", Kind::Option, u"Deselez.tutti", Face::Window, 1320, 200, 1215, 195, 23, {}, u"Frame1"},
        {u"Label6_0", Kind::StepMarker, u"1", Face::Step, 6645, 0, 180, 390, 0, u"Command2"},
        {u"Command2", Kind::Button, u"Nuovo elenco files", Face::Window, 6855, 15, 2310, 345, 6},
        {u"Label6_1", Kind::StepMarker, u"2", Face::Step, 6645, 465, 180, 360, 0, u"Command3"},
        {u"Command3", Kind::Button, u"Sfoglia / Ricerca   Cartella/Directory...", Face::Bold, 6855, 360, 2310, 495, 7},
        {u"Label6_2", Kind::StepMarker, u"3", Face::Step, 6645, 1050, 180, 360, 0, u"cmdCONFERMA"},
        {u"cmdCONFERMA", Kind::Button, u"Carica i nomi dei files della estensione indicata", Face::Bold, 6855, 915, 2310,
         660, 8},
        // The free band between the steps 3 and 4, as wide as the step buttons with their
        // numbers.
        {u"progressPanel", Kind::Progress, u"", Face::Window, 6645, 1620, 2520, 870, 0, {}, {}, Look::Plain, false,
         u"Avanzamento"},
        {u"Label6_3", Kind::StepMarker, u"4", Face::Step, 6630, 2640, 180, 360, 0, u"Command1"},
        {u"Command1", Kind::Button, u"Creazione INDEX.HTM", Face::Bold, 6855, 2520, 2310, 615, 9},
        {u"Label7", Kind::Caption, u"Max. n.files per pag.HTM", Face::Window, 6840, 4005, 1815, 255, 0, u"txtMAX_N_FILES"},
        {u"txtMAX_N_FILES", Kind::TextBox, u"", Face::Window, 8685, 3960, 495, 285, 10, {}, {}, Look::LightYellow},
        {u"Label8", Kind::Caption, u"Max. immagini per riga", Face::Window, 6855, 4305, 1815, 255, 0, u"txtMAX_PER_RIGA"},
        {u"txtMAX_PER_RIGA", Kind::TextBox, u"", Face::Window, 8685, 4275, 495, 285, 11, {}, {}, Look::LightYellow},
        {u"cmdIns_File", Kind::Button, u"Inserisce un solo file in elenco", Face::Window, 6870, 4710, 2295, 330, 12},
        {u"cmdCANC_FILE", Kind::Button, u"Elimina files selez. da elenco", Face::Window, 6870, 5040, 2295, 330, 13},
        {u"Label4", Kind::Caption, u"N.files trovati", Face::Window, 6960, 5505, 1095, 255, 0, u"txtNUM_FILE"},
        {u"txtNUM_FILE", Kind::TextBox, u"", Face::Window, 8040, 5490, 975, 285, 14},
        {u"Shape1", Kind::Shape, u"", Face::Window, 6675, 5835, 2565, 585, 0, {}, {}, Look::Plain, false,
         u"Opzioni della pagina"},
        {u"Check1", Kind::Check, u"Elimino sfondo", Face::Window, 6735, 5895, 1320, 225, 15},
        {u"Check2", Kind::Check, u"Elimino titolo", Face::Window, 6735, 6150, 1290, 225, 16},
        {u"Option1", Kind::Option, u"Maiuscole", Face::Window, 8145, 5925, 1080, 195, 17},
        {u"Option2", Kind::Option, u"Minuscole", Face::Window, 8145, 6180, 1080, 195, 18, {}, {}, Look::Plain, true},
        {u"Label6_6", Kind::StepMarker, u"5", Face::Step, 6675, 6555, 180, 360, 0, u"Command5"},
        {u"Command5", Kind::Button, u"Vedo risultato INDEX.HTM", Face::Window, 6870, 6495, 1320, 495, 19},
        {u"cmdFINE", Kind::Button, u"F I N E", Face::Bold, 8190, 6495, 960, 495, 20, {}, {}, Look::Plain, false,
         u"Fine"},
        // The credit banner: a light blue copy, and the text drawn again on top of it 15
        // twips to the left and 15 down.
        {u"Label6_4", Kind::Credit, u"Galventorium per il web", Face::Credit, 3690, 6705, 2775, 255, 0, {}, {},
         Look::Shadow},
        {u"Label6_5", Kind::Credit, u"Galventorium per il web", Face::Credit, 3675, 6720, 2895, 255, 0, {}, {},
         Look::OnTop},
    };
    // Of the two option groups, the one in Frame1 starts with nothing selected, while the window's
    // own starts on Option2.
    return controls;
}

}  // namespace gal::layout
