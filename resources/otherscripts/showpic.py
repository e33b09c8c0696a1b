"""Shows a picture in the output of a running script.

    import showpic
    showpic.show("photo.png")

show(picture) takes
  - the path of a PNG, JPEG, GIF or BMP file (a str or an os.PathLike such
    as pathlib.Path; a relative path is also looked up in the script folder,
    as open() does),
  - the bytes of such a file (bytes, bytearray or memoryview), or
  - an object with a save(fp, format) method, such as a PIL image, which is
    saved as PNG.

The execute panel shows the picture itself, scaled to fit the panel; the
console shows a line naming its size instead, such as "[picture 640×480]".
A picture of more than 32 MB, or bytes that are no picture, are not shown:
a line in the output says so and the script goes on.
"""

import io
import os

import _showpic

__all__ = ["show"]


def show(picture):
    """Shows picture (a file path, the bytes of a file, or an object with a
    save(fp, format) method) in the output."""
    if isinstance(picture, (bytes, bytearray, memoryview)):
        data = picture
    elif isinstance(picture, (str, os.PathLike)):
        # One byte past the limit tells that the file is too large.
        with open(picture, "rb") as f:
            data = f.read(_showpic.MAX_BYTES + 1)
    elif callable(getattr(picture, "save", None)):
        buffer = io.BytesIO()
        picture.save(buffer, "PNG")
        data = buffer.getbuffer()
    else:
        raise TypeError("show() takes a file path, bytes or an object with a save(fp, format) method, not "
                        + type(picture).__name__)
    _showpic.send(data)
