/* The FreeType modules the page's module is built with: the page's faces
 * are TrueType, drawn in gray or from their bitmaps, and hinted by the
 * auto-hinter, so the drivers of other formats would only make every
 * visitor fetch more. web/build-site puts this in place of FreeType's own
 * list. */
FT_USE_MODULE( FT_Module_Class, autofit_module_class )
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
/* EOF */
