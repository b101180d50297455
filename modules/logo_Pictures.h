#pragma once
// The welcome page's two pictures, drawn by code: a grey texture and the publisher's banner.
// Hands out values; owns nothing.

#include <QImage>

// 128 x 128, a grey stone-like texture.
QImage MakeLogoTexture();
// 775 x 412, the banner photograph stand-in: a landscape under the brand name.
QImage MakeLogoBanner();
