// Found instead of Qt's own header while a file of platform/, medialist/ or generation/
// is compiled: those folders use Qt Core only.
#error "A Qt Gui header in a logic library: platform/, medialist/ and generation/ use Qt Core only"
