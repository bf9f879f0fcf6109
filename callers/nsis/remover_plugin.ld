/* The plug-in's image: its code, constants and unwind codes in one
   section, then the table of unwind data (64-bit only), the export and
   import tables and the
   relocations, each in the section whose name the loader's directories are
   found by; nothing else is linked. */
SECTIONS
{
  . = SIZEOF_HEADERS;
  . = ALIGN(__section_alignment__);
  .text __image_base__ + (__section_alignment__ < 0x1000 ? . : __section_alignment__) :
  {
    *(.text) *(SORT(.text$*)) *(.text.*)
    *(.rdata) *(SORT(.rdata$*))
    *(.xdata*)
  }
  .bss BLOCK(__section_alignment__) : { *(.bss) *(COMMON) }
  .pdata BLOCK(__section_alignment__) : { *(.pdata*) }
  .edata BLOCK(__section_alignment__) : { *(.edata) }
  .idata BLOCK(__section_alignment__) :
  {
    KEEP (SORT(*)(.idata$2))
    KEEP (SORT(*)(.idata$3))
    LONG (0); LONG (0); LONG (0); LONG (0); LONG (0);
    KEEP (SORT(*)(.idata$4))
    KEEP (SORT(*)(.idata$5))
    KEEP (SORT(*)(.idata$6))
    KEEP (SORT(*)(.idata$7))
  }
  .reloc BLOCK(__section_alignment__) : { *(.reloc) }
  /DISCARD/ : { *(.drectve) *(.data) *(.eh_frame) *(.ctors) *(.dtors) }
}
