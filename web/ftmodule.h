/* The FreeType modules the page's module is built with: the page's faces
 * are TrueType, or OpenType with CFF outlines (方正魏碑简体's), drawn in
 * gray or from their bitmaps. The auto-hinter hints TrueType; FreeType
 * hints CFF lightly with the CFF driver's own hinter, which is psaux's, and
 * which draws a hinted glyph in the right size only where pshinter is
 * there. The drivers of other formats would only make every visitor fetch
 * more. web/build-site puts this in place of FreeType's own list. */
FT_USE_MODULE( FT_Module_Class, autofit_module_class )
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Driver_ClassRec, cff_driver_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
FT_USE_MODULE( FT_Module_Class, psaux_module_class )
FT_USE_MODULE( FT_Module_Class, pshinter_module_class )
/* EOF */
