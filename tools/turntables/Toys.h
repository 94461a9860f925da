// The toy models, one per sprite sheet (defined in toys/<sheet>.cpp).
#pragma once

#include "Toy.h"

namespace turntables {

extern const Toy likeButton;
extern const Toy jellyHeart;
extern const Toy goldBalloon;
extern const Toy ribbonGift;
extern const Toy plushRoseBunny;
extern const Toy plushLilacBear;
extern const Toy plushMintDino;
extern const Toy lincolnPenny;
extern const Toy ivorySkull;
extern const Toy frostCube;
extern const Toy redCapsule;
extern const Toy followTile;
extern const Toy cashBundle;
extern const Toy spruceTree;

} // namespace turntables
