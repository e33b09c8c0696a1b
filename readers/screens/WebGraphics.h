#pragma once

// How the web views draw. With a hardware OpenGL they share the app's GL
// context, and a window that holds one goes to the screen through OpenGL.
// Where the only OpenGL is a software renderer that costs more than it
// gives (every flush of the whole window copied into a texture for it), so
// the views draw through Qt Quick's software scene graph, the page engine
// composites in software, and the window keeps its raster backing store.
class WebGraphics {
public:
    // Before the first web view, on the main thread; once (later calls
    // change nothing).
    static void ready(bool softwareOnly);
    // Whether the web views draw in software.
    static bool drawsInSoftware();
};
