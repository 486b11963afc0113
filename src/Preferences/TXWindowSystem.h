#pragma once

// Whether windows can be drawn translucent. Without a compositing manager an X11 server shows a
// window at full strength whatever opacity it asks for.
bool TXWindowSystemHasCompositing();
