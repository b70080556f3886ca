#pragma once

// The sprite tree of a screen: AbstractSprite (a rectangle drawn by its own Draw, given mouse, key
// and focus events), VSpriteList (the ordered children, last on top), AbstractAnimation (per-frame
// work a sprite runs) and VSpriteEngine (the root of one screen's tree, its input router and its
// frame tick).
//
// Ownership: a list owns its sprites, a sprite its children and animations, an animation its Next.
// A handler may free any sprite, its own included, through its list (Delete, DeleteChild, Clear) or
// mark it with Release for the next tick: the walks of the tree and the engine's entry points check
// after every callback what is still alive and touch nothing freed.
//
// Each has its unit: AbstractSprite (with the change stamps), VSpriteList (with what the painting
// and recording passes are given), AbstractAnimation and VSpriteEngine (with its group-alpha pool).

#include "sprites/AbstractAnimation.h"
#include "sprites/AbstractSprite.h"
#include "sprites/VSpriteEngine.h"
#include "sprites/VSpriteList.h"
