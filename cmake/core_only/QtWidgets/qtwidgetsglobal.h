// Found instead of Qt's own header while a file of platform/, medialist/ or generation/
// is compiled: those folders reach the window only through the interfaces in platform/.
#error "A widget header in a logic library: reach the window through the interfaces of platform/"
