%%% @doc A counter server.
-module(counter).
-behaviour(gen_server).
-export([start_link/0, incr/1, init/1, handle_call/3, handle_cast/2]).
-define(TIMEOUT, 5000).
-record(state, {count = 0 :: non_neg_integer(), name = <<"c">> :: binary()}).

start_link() -> gen_server:start_link({local, ?MODULE}, ?MODULE, [], []).

incr(N) when is_integer(N), N > 0 ->
    gen_server:call(?MODULE, {incr, N}, ?TIMEOUT).

init([]) -> {ok, #state{}}.

handle_call({incr, N}, _From, #state{count = C} = S) ->
    New = C + N,
    io:format("count ~p -> ~p~n", [C, New]),
    {reply, New, S#state{count = New}};
handle_call(_Other, _From, S) ->
    {reply, {error, 'unknown request'}, S}.

handle_cast(stop, S) -> {stop, normal, S};
handle_cast(_, S) -> [X || X <- lists:seq(1, 10), X rem 2 =:= 0], {noreply, S}.
