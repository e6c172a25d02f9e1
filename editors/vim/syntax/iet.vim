" Vim syntax file
" Language: Vantrel scenario (.iet)
" Tags [name key=value key="value" flag], labels *name, line tags (a line
" that begins with a letter, & or the sign # set by &linetag), comments
" (// ; /* */), & directives, $ expressions in values, @ click waits, escapes.

if exists("b:current_syntax")
  finish
endif

syn case match

syn match   ietEscape       /\\./
syn match   ietClickWait    /@/
syn match   ietText         /[^\[@\\;/\r\n]\+/ contains=@NoSpell

syn keyword ietTodo         contained TODO FIXME XXX NOTE
syn match   ietLineComment  /\/\/.*$/ contains=ietTodo
syn match   ietLineComment  /;.*$/ contains=ietTodo
syn region  ietBlockComment start=/\/\*/ end=/\*\// contains=ietTodo

syn match   ietLabel        /^\t*\*[^ \t;]\+/

" Line tags: name, then comma-separated arguments.
syn match   ietLineTag      /^\t*[#%]\=[A-Za-z&][^ \t;\r\n]*/ nextgroup=ietLineTagArgs skipwhite
syn match   ietLineTagArgs  /[^;\r\n]*/ contained contains=ietArgSep,ietLineTagExpr
syn match   ietArgSep       /,/ contained
syn match   ietLineTagExpr  /\$[^,;\r\n]*/ contained

" Tags.
syn region  ietTag          matchgroup=ietTagBracket start=/\[/ end=/\]/ contains=ietTagName,ietDirective,ietFlowName,ietParam,ietBlockComment,ietLineComment keepend
syn match   ietDirective    /\[\@<=\s*&[^ \t\r\n\]]*/ contained
syn match   ietFlowName     /\[\@<=\s*\/\=\%(if\|elseif\|else\|loop\|jump\|call\|return\|exit\|macroadd\|macrodel\)\ze[ \t\r\n\]]/ contained
syn match   ietTagName      /\[\@<=\s*[^ \t\r\n\]&][^ \t\r\n\]]*/ contained
syn match   ietParam        /[^ \t\r\n=\]\[]\+\ze\s*=/ contained nextgroup=ietEquals skipwhite
syn match   ietEquals       /=/ contained nextgroup=ietExpr,ietQuotedExpr,ietQuoted,ietValue skipwhite skipnl
syn match   ietValue        /[^ \t\r\n"\]]\+/ contained
syn region  ietQuoted       start=/"/ skip=/\\./ end=/"/ contained contains=ietEscape
syn match   ietExpr         /\$\+[^ \t\r\n"\]]*/ contained contains=ietExprString,ietExprNumber,ietExprVar
syn region  ietQuotedExpr   start=/"\$/ skip=/\\./ end=/"/ contained contains=ietExprString,ietExprNumber,ietExprVar
syn match   ietExprString   /'[^']*'/ contained
syn match   ietExprNumber   /\<\d\+\>/ contained
syn match   ietExprVar      /\<[gst]\.[^ \t()'+*\/%<>=!&|"\]-]*/ contained

" Lua between [lua] and [/lua].
syn include @ietLua syntax/lua.vim
unlet! b:current_syntax
syn region  ietLua          matchgroup=ietTagBracket start=/\[lua\>[^\]]*\]/ end=/\[\/lua\]/ contains=@ietLua keepend

hi def link ietLineComment  Comment
hi def link ietBlockComment Comment
hi def link ietTodo         Todo
hi def link ietLabel        Label
hi def link ietLineTag      Function
hi def link ietLineTagArgs  String
hi def link ietLineTagExpr  PreProc
hi def link ietArgSep       Delimiter
hi def link ietTagBracket   Delimiter
hi def link ietTagName      Identifier
hi def link ietFlowName     Statement
hi def link ietDirective    PreProc
hi def link ietParam        Type
hi def link ietEquals       Operator
hi def link ietValue        String
hi def link ietQuoted       String
hi def link ietExpr         PreProc
hi def link ietQuotedExpr   PreProc
hi def link ietExprString   String
hi def link ietExprNumber   Number
hi def link ietExprVar      Identifier
hi def link ietEscape       SpecialChar
hi def link ietClickWait    Special
hi def link ietText         Normal

let b:current_syntax = "iet"
