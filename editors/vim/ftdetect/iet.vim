" Vantrel scenario files.
autocmd BufRead,BufNewFile *.iet setfiletype iet
