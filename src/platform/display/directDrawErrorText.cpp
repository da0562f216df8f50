/*
 * Turns a DirectDraw result code into a fixed English text by looking it up in a constant table.
 * The lookup walks the table from the top and returns the text of the first row whose code is
 * equal to the one asked for. Nothing is built at run time: there is no state to set up, no buffer
 * to fill and no order of calls to keep. A code that has no row ends in a fallback text, so the
 * caller gets a printable string whatever value it passes.
 */
#include "platform/display/directDrawErrorText.h"

using namespace port::ddraw;

namespace {

// The texts of the result codes the game reports.
struct Row {
    // Compared as a whole value, severity and facility bits included, so a bare error number cut
    // out of an HRESULT finds no row. The rows use the named constants, which leaves no numbers
    // here to keep in step with the DirectDraw header.
    HRESULT code;
    // Points to a string literal, which lives as long as the program. The row does not own it, so
    // nothing may free it or write to it. No row holds null, and a new row must keep to that,
    // because the lookup hands the pointer out unchecked.
    const char* text;
};
// Row order matters only if two rows hold the same code: the lookup stops at the upper one and the
// lower text is never seen. A new row can go anywhere, since the array takes its size from the
// list and the loop takes its end from the array. Long texts are split into adjacent literals,
// which the compiler joins without adding a blank, so the space that ends a first piece is needed:
// "object method " and "SetCooperativeLevel" give "object method SetCooperativeLevel".
constexpr Row kRows[] = {
    {DDERR_ALREADYINITIALIZED, "Already Initialized"},
    {DDERR_CANNOTATTACHSURFACE, "surface can not be attached"},
    {DDERR_CANNOTDETACHSURFACE, "surface can not be detached"},
    {DDERR_CURRENTLYNOTAVAIL, "currently not available"},
    {DDERR_EXCEPTION, "exception was encountered"},
    {DDERR_GENERIC, "Generic failure"},
    {DDERR_HEIGHTALIGN, "Height is not multiple of reqd alignment"},
    {DDERR_INCOMPATIBLEPRIMARY, "Unable to match primary surface creation request"},
    {DDERR_INVALIDCAPS, "Invalid CAPS"},
    {DDERR_INVALIDCLIPLIST, "DirectDraw does not support provided Cliplist"},
    {DDERR_INVALIDMODE, "DirectDraw does not support the requested mode"},
    {DDERR_INVALIDOBJECT, "received a pointer that was an invalid DIRECTDRAW object"},
    {DDERR_INVALIDPARAMS, "One or more of the parameters are incorrect"},
    {DDERR_INVALIDPIXELFORMAT, "pixel format was invalid as specified"},
    {DDERR_INVALIDRECT, "Rectangle provided was invalid"},
    {DDERR_LOCKEDSURFACES, "one or more surfaces are locked"},
    {DDERR_NO3D, "There is no 3D present"},
    {DDERR_NOALPHAHW, "no alpha accleration hardware present or available"},
    {DDERR_NOCLIPLIST, "no clip list available"},
    {DDERR_NOCOLORCONVHW, "no color conversion hardware present or available"},
    {DDERR_NOCOOPERATIVELEVELSET, "Create function called without DirectDraw object method "
                                  "SetCooperativeLevel being called"},
    {DDERR_NOCOLORKEY, "Surface doesn't currently have a color key"},
    {DDERR_NOCOLORKEYHW, "no hardware support of the dest color key"},
    {DDERR_NODIRECTDRAWSUPPORT, "No DirectDraw support possible with current display driver"},
    {DDERR_NOEXCLUSIVEMODE, "application does not have exclusive mode"},
    {DDERR_NOFLIPHW, "Flipping visible surfaces is not supported"},
    {DDERR_NOGDI, "There is no GDI present"},
    {DDERR_NOMIRRORHW, "no hardware present or available"},
    {DDERR_NOTFOUND, "Requested item was not found"},
    {DDERR_NOOVERLAYHW, "no overlay hardware present or available"},
    {DDERR_NORASTEROPHW, "appropriate raster op hardware present or available"},
    {DDERR_NOROTATIONHW, "no rotation hardware present or available"},
    {DDERR_NOSTRETCHHW, "no hardware support for stretching"},
    {DDERR_NOT4BITCOLOR, "the requested operation requires 4 bit color palette"},
    {DDERR_NOT4BITCOLORINDEX, "the requested operation requires 4 bit color index palette"},
    {DDERR_NOT8BITCOLOR, "the requested operation requires 8 bit color"},
    {DDERR_NOTEXTUREHW, "there is no texture mapping hardware present or available"},
    {DDERR_NOVSYNCHW, "there is no hardware support for vertical blank synchronized operations"},
    {DDERR_NOZBUFFERHW, "no hardware support for zbuffer blting"},
    {DDERR_NOZOVERLAYHW, "the hardware does not support z layering of overlays"},
    {DDERR_OUTOFCAPS, "The hardware needed for the requested operation has already been allocated"},
    {DDERR_OUTOFMEMORY, "Not enough memory to perform the operation"},
    {DDERR_OUTOFVIDEOMEMORY, "Not enough video memory to perform the operation"},
    {DDERR_OVERLAYCANTCLIP, "hardware does not support clipped overlays"},
    {DDERR_OVERLAYCOLORKEYONLYONEACTIVE,
     "Can only have one color key active at one time for overlays"},
    {DDERR_PALETTEBUSY, "palette is already locked by another thread"},
    {DDERR_COLORKEYNOTSET, "No src color key specified for this operation"},
    {DDERR_SURFACEALREADYATTACHED, "surface is already attached"},
    {DDERR_SURFACEALREADYDEPENDENT, "surface is already a dependency"},
    {DDERR_SURFACEBUSY, "surface is already locked by another thread"},
    {DDERR_SURFACEISOBSCURED, "Surface is obscured"},
    {DDERR_SURFACELOST, "surface is gone(surface should have Restore called on it)"},
    {DDERR_SURFACENOTATTACHED, "The requested surface is not attached"},
    {DDERR_TOOBIGHEIGHT, "Height requested by DirectDraw is too large"},
    {DDERR_TOOBIGSIZE, "Size ( ~ width*height) requested by DirectDraw is too large"},
    {DDERR_TOOBIGWIDTH, "Width requested by DirectDraw is too large"},
    {DDERR_UNSUPPORTED, "Action not supported"},
    {DDERR_UNSUPPORTEDFORMAT, "FOURCC format requested is unsupported by DirectDraw"},
    {DDERR_UNSUPPORTEDMASK, "Bitmask in the pixel format requested is unsupported"},
    {DDERR_VERTICALBLANKINPROGRESS, "vertical blank is in progress"},
    {DDERR_WASSTILLDRAWING, "previous Blt is incomplete"},
    {DDERR_XALIGN, "Rectangle provided was not horizontally aligned on reqd. boundary"},
    {DDERR_INVALIDDIRECTDRAWGUID,
     "The GUID passed to DirectDrawCreate is not a valid DirectDraw driver identifier"},
    {DDERR_DIRECTDRAWALREADYCREATED,
     "A DirectDraw object representing this driver has already been created"},
    {DDERR_NODIRECTDRAWHW, "driver does not support any hardware"},
    {DDERR_PRIMARYSURFACEALREADYEXISTS, "this process already has created a primary surface"},
    {DDERR_NOEMULATION, "software emulation not available"},
    {DDERR_REGIONTOOSMALL, "region passed to Clipper::GetClipList is too small"},
    {DDERR_CLIPPERISUSINGHWND, "Clipper already using an HWND"},
    {DDERR_NOCLIPPERATTACHED, "No clipper object attached to surface object"},
    {DDERR_NOHWND, "Clipper notification requires an HWND or no HWND has previously been set "
                   "as the CooperativeLevel HWND"},
    {DDERR_HWNDSUBCLASSED, "HWND used by DirectDraw CooperativeLevel has been subclassed this "
                           "prevents DirectDraw from restoring state"},
    {DDERR_HWNDALREADYSET, "The CooperativeLevel HWND has already been set It can not be reset "
                           "while the process has surfaces or palettes created"},
    {DDERR_NOPALETTEATTACHED, "No palette object attached to this surface"},
    {DDERR_NOPALETTEHW, "No hardware support for 16 or 256 color palettes"},
    {DDERR_BLTFASTCANTCLIP,
     "If a clipper object is attached to the source surface passed into a BltFast call"},
    {DDERR_NOBLTHW, "No blter"},
    {DDERR_NODDROPSHW, "No DirectDraw ROP hardware"},
    {DDERR_OVERLAYNOTVISIBLE, "returned when GetOverlayPosition is called on a hidden overlay"},
    {DDERR_NOOVERLAYDEST, "returned when GetOverlayPosition is called on a overlay that "
                          "UpdateOverlay has never been called on to establish a destionation"},
    {DDERR_INVALIDPOSITION, "returned when the position of the overlay on the destionation is "
                            "no longer legal for that destionation"},
    {DDERR_NOTAOVERLAYSURFACE,
     "returned when an overlay member is called for a non-overlay surface"},
    {DDERR_EXCLUSIVEMODEALREADYSET,
     "An attempt was made to set the cooperative level when it was already set to exclusive"},
    {DDERR_NOTFLIPPABLE, "An attempt has been made to flip a surface that is not flippable"},
    {DDERR_CANTDUPLICATE,
     "Can't duplicate primary & 3D surfaces, or surfaces that are implicitly created"},
    {DDERR_NOTLOCKED, "Surface was not locked.  An attempt to unlock a surface that was not "
                      "locked at all, or by this process, has been attempted"},
    {DDERR_CANTCREATEDC, "Windows can not create any more DCs"},
    {DDERR_NODC, "No DC was ever created for this surface"},
    {DDERR_WRONGMODE,
     "This surface can not be restored because it was created in a different mode"},
    {DDERR_IMPLICITLYCREATED,
     "This surface can not be restored because it is an implicitly created surface"},
    {DDERR_NOTPALETTIZED, "The surface being used is not a palette-based surface"},
    {DDERR_UNSUPPORTEDMODE, "The display is currently in an unsupported mode"},
};

} // namespace

// The result stays valid after the call, and a second call leaves it intact, so one message can
// quote two codes without copying either text. Only constant data is read, so the function needs
// no lock and works before a display exists.
const char* DirectDrawErrorText(HRESULT code) {
    // The cost grows with the position of the row. DDERR_GENERIC stands in the sixth row, so five
    // comparisons fail before the sixth returns "Generic failure"; a code without a row is
    // compared with the whole table first.
    for (const Row& row : kRows)
        if (row.code == code) return row.text;
    // DD_OK has no row either, so a success code also comes out as this text; test for failure
    // before asking. A literal instead of null lets the result go straight into a %s argument.
    return "Unknown Error";
}
