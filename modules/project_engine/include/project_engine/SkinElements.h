// The project modules' skin elements and button images, drawn from the
// support library's caches filled with ProjectModuleSkinTables(). Element n is
// 0..32; any other n answers nothing. Pairs returned belong to the caches.
#pragma once

#include "support/ImagePair.h"
#include "win32.h"

// Hands the module's tables to the support library's caches.
void UseProjectSkinTables();

void GetSkinInnerRect(RECT* out, const RECT* rect, int n);
ImagePair* GetSkinElementSize(int* width, int* height, int n);
ImagePair* GetSkinElementImage(int n);
// A new DIB of the rectangle: the base's pixels under the element stretched over it.
HGLOBAL DrawSkinElement(HGLOBAL base, const RECT* rect, int n);
// The DIB with the element blended into the rectangle in place.
HGLOBAL DrawSkinElementInPlace(HGLOBAL dib, const RECT* rect, int n);
// Both DIBs of the element resized to the size (the caller owns them); 1 or 0.
int ResizeSkinElement(ImagePair* out, int n, const SIZE* size);

// Reads button images 0..44 from the open skin archive; 0 without one.
int LoadSkinButtonImages();
// Ids 0..44: the pair of min(state, count - 1), stepping down to the nearest
// state that exists; 45..48: the composite of the state, built once and kept.
ImagePair* GetSkinButtonImage(int id, int state);
// The size a composite is built at, measured once.
SIZE MeasureSkinButton(int id, int minWidth, int minHeight);
