#pragma once

#include <QIcon>

namespace gal {

// The window's icon, a framed picture of a hill under the sun, at 32 and 16 pixels.
QIcon makeWindowIcon();

}  // namespace gal
